#include <sqlite3.h>

#include <stdexcept>

#include "engine/base/json_fields.h"
#include "server/sqlite_connection.h"
#include "server/state.h"

namespace sheep::server {

namespace {

using nlohmann::json;

// Length-prefixed, so no root or section can run into the next.
std::string CacheKey(std::string_view root, std::string_view section, std::string_view key) {
  std::string out;
  for (std::string_view part : {root, section, key}) {
    out += std::to_string(part.size());
    out += ':';
    out += part;
  }
  return out;
}

json Parsed(const std::string& text) {
  if (text.empty()) return nullptr;
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json(nullptr) : value;
}

}  // namespace

Records::Entry& Records::Load(std::string_view root, std::string_view section, std::string_view key) const {
  std::string id = CacheKey(root, section, key);
  auto it = cache_.find(id);
  if (it != cache_.end()) return it->second;
  Scoped read(connection_.Prepare("SELECT value FROM records WHERE root = ?1 AND section = ?2 AND key = ?3"));
  read->Bind(1, root).Bind(2, section).Bind(3, key);
  Entry entry;
  entry.root = root;
  entry.section = section;
  entry.key = key;
  if (read->Step()) entry.stored = read->Text(0);
  entry.value = Parsed(entry.stored);
  return cache_.emplace(std::move(id), std::move(entry)).first->second;
}

const json* Records::Find(std::string_view root, std::string_view section, std::string_view key) const {
  const Entry& entry = Load(root, section, key);
  return entry.value.is_null() ? nullptr : &entry.value;
}

json& Records::At(std::string_view root, std::string_view section, std::string_view key) {
  Entry& entry = Load(root, section, key);
  entry.changing = true;
  return entry.value;
}

void Records::Erase(std::string_view root, std::string_view section, std::string_view key) {
  At(root, section, key) = nullptr;
}

void Records::Each(std::string_view root, std::string_view section,
                   const std::function<void(const std::string&, const json&)>& visit) const {
  std::map<std::string, json> rows;
  {
    Scoped read(connection_.Prepare("SELECT key, value FROM records WHERE root = ?1 AND section = ?2 ORDER BY key"));
    read->Bind(1, root).Bind(2, section);
    while (read->Step()) rows.emplace(read->Text(0), Parsed(read->Text(1)));
  }
  // What this change did to the section counts, written or not.
  for (const auto& [id, entry] : cache_) {
    if (entry.root == root && entry.section == section) rows[entry.key] = entry.value;
  }
  for (const auto& [key, value] : rows) {
    if (!value.is_null()) visit(key, value);
  }
}

size_t Records::Count(std::string_view root, std::string_view section) const {
  size_t n = 0;
  Each(root, section, [&n](const std::string&, const json&) { ++n; });
  return n;
}

void Records::EraseAtMost(std::string_view root, std::string_view section, const char* member, int64_t limit) {
  Flush();  // the statement below sees what this change wrote
  Scoped erase(connection_.Prepare(
      "DELETE FROM records WHERE root = ?1 AND section = ?2 AND json_valid(value) "
      "AND json_type(value, ?3) = 'integer' AND json_extract(value, ?3) <= ?4"));
  erase->Bind(1, root).Bind(2, section).Bind(3, std::string("$.") + member).Bind(4, limit);
  erase->Run();
  for (auto it = cache_.begin(); it != cache_.end();) {
    bool inSection = it->second.root == root && it->second.section == section;
    it = inSection ? cache_.erase(it) : std::next(it);
  }
}

void Records::Flush() {
  for (auto& [id, entry] : cache_) {
    if (!entry.changing) continue;
    if (!eng::json::IsValidUtf8(entry.root) || !eng::json::IsValidUtf8(entry.section) ||
        !eng::json::IsValidUtf8(entry.key))
      throw json::type_error::create(316, "a record name is not UTF-8", nullptr);
    std::string text = entry.value.is_null() ? std::string() : entry.value.dump();
    if (text == entry.stored) continue;
    if (text.empty()) {
      Scoped erase(connection_.Prepare("DELETE FROM records WHERE root = ?1 AND section = ?2 AND key = ?3"));
      erase->Bind(1, entry.root).Bind(2, entry.section).Bind(3, entry.key);
      erase->Run();
    } else {
      Scoped write(connection_.Prepare(
          "INSERT INTO records (root, section, key, value) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (root, section, key) DO UPDATE SET value = excluded.value"));
      write->Bind(1, entry.root).Bind(2, entry.section).Bind(3, entry.key).Bind(4, text);
      write->Run();
    }
    entry.stored = std::move(text);
  }
}

std::optional<KeptAnswer> Records::FindKept(const KeptAnswerKey& key) const {
  Scoped read(connection_.Prepare(
      "SELECT fields, status, body, content_type, headers FROM kept_answers "
      "WHERE kind = ?1 AND path = ?2 AND user = ?3 AND request_id = ?4"));
  read->Bind(1, key.kind).Bind(2, key.path).Bind(3, key.user).Bind(4, key.requestId);
  if (!read->Step()) return std::nullopt;
  KeptAnswer answer{read->Text(0), static_cast<int>(read->Number(1)), read->Text(2), read->Text(3), {}};
  json headers = Parsed(read->Text(4));
  if (headers.is_array()) {
    for (const json& pair : headers) {
      if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
        answer.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  return answer;
}

void Records::Keep(const KeptAnswerKey& key, const KeptAnswer& answer, const KeptAnswerBounds& bounds) {
  json headers = json::array();
  for (const auto& [name, value] : answer.headers) headers.push_back({name, value});
  Scoped write(connection_.Prepare(
      "INSERT INTO kept_answers (kind, path, user, request_id, fields, status, body, content_type, headers, created_s) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT DO NOTHING"));
  write->Bind(1, key.kind).Bind(2, key.path).Bind(3, key.user).Bind(4, key.requestId).Bind(5, answer.fields);
  write->Bind(6, int64_t{answer.status}).BindBlob(7, answer.body).Bind(8, answer.contentType);
  write->Bind(9, headers.dump()).Bind(10, bounds.nowS);
  write->Run();
  if (sqlite3_changes(connection_.handle()) == 0) return;
  Scoped count(connection_.Prepare(
      "INSERT INTO kept_answer_users (user, n) VALUES (?1, 1) "
      "ON CONFLICT (user) DO UPDATE SET n = n + 1 RETURNING n"));
  count->Bind(1, key.user);
  int64_t n = count->Step() ? count->Number(0) : 0;
  count->Run();
  if (n > bounds.perUser) {
    Scoped oldest(connection_.Prepare(
        "DELETE FROM kept_answers WHERE id = (SELECT id FROM kept_answers WHERE user = ?1 ORDER BY id LIMIT 1)"));
    oldest->Bind(1, key.user);
    oldest->Run();
    Scoped less(connection_.Prepare("UPDATE kept_answer_users SET n = n - 1 WHERE user = ?1"));
    less->Bind(1, key.user);
    less->Run();
  }
  DropExpired(bounds.nowS - bounds.days * 24 * 60 * 60);
}

void Records::DropExpired(int64_t beforeS) {
  std::map<std::string, int64_t> dropped;
  {
    Scoped drop(connection_.Prepare("DELETE FROM kept_answers WHERE created_s < ?1 RETURNING user"));
    drop->Bind(1, beforeS);
    while (drop->Step()) ++dropped[drop->Text(0)];
  }
  for (const auto& [user, n] : dropped) {
    Scoped less(connection_.Prepare("UPDATE kept_answer_users SET n = max(n - ?2, 0) WHERE user = ?1"));
    less->Bind(1, user).Bind(2, n);
    less->Run();
  }
}

}  // namespace sheep::server
