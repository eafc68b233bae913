#pragma once
// Base of scene objects and components, and weak handles that read as none
// once the object is destroyed.
#include <memory>

namespace eng {

class Object {
 public:
  Object() : token_(std::make_shared<char>(0)) {}
  // A copy is a new object: it gets its own life token.
  Object(const Object&) : token_(std::make_shared<char>(0)) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;

  std::weak_ptr<void> LifeToken() const { return token_; }
  bool IsAlive() const { return token_ != nullptr; }

 protected:
  // Marks the object destroyed for every handle, before its memory goes.
  void Expire() { token_.reset(); }

 private:
  std::shared_ptr<char> token_;
};

class RefVisitor;

// Weak handle to a node or component. Copies point at the same object; on
// clone, handles into the template are re-pointed to the copy.
class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(Object* o) { Set(o); }
  Object* object() const { return (obj_ && !token_.expired()) ? obj_ : nullptr; }
  void Set(Object* o) {
    obj_ = o;
    token_ = o ? o->LifeToken() : std::weak_ptr<void>();
  }
  void Reset() { Set(nullptr); }

 private:
  Object* obj_ = nullptr;
  std::weak_ptr<void> token_;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : RefBase(p) {}
  Ref(T& p) : RefBase(&p) {}
  T* get() const { return static_cast<T*>(object()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  Ref& operator=(T* p) { Set(p); return *this; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
};

}  // namespace eng
