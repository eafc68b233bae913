#pragma once
// Small builders the app's scene parts share: coloured boxes, labels and
// labelled buttons placed in their parent.
#include <memory>
#include <string>

#include "engine/gfx/color.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace sheep::app {

inline constexpr eng::Color kButtonCream{0.96f, 0.96f, 0.96f, 1};
// The currency bar along the top of the panels and the menu strip along the
// foot of the main menu; views shown with them keep clear of both.
inline constexpr float kTopBarHeight = 170;
inline constexpr float kMainMenuBarHeight = 220;

// A coloured rectangle at a place in its parent.
eng::Node& Box(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 size,
               eng::Color color, bool active = true);
// A panel stretched over its parent.
eng::Node& Panel(eng::SceneBuilder& b, eng::Node& parent, const char* name, bool active);
// A centred text in a box of the given size.
eng::ui::Text& Label(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& text, float size,
                     eng::Vec2 at, eng::Vec2 box);
// A labelled button; the caller binds it.
eng::ui::Button& TextButton(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& label,
                            eng::Vec2 at, eng::Vec2 size = {440, 120}, eng::Color color = kButtonCream);
// Shows a text button's label in the player's language, from the sheet's key.
void LocalizeLabel(eng::SceneBuilder& b, eng::ui::Button& button, const char* key);

// A picture of the assets folder, read while the scene is built. One that
// cannot be read keeps its address and shows as a missing picture.
std::shared_ptr<const eng::ui::Sprite> ScenePicture(const std::string& address);

// Stand-in pictures drawn in code: a filled or outlined disc or diamond (the
// diamond stands for a star), or a filled square.
enum class FlatShape { Disc, Ring, Diamond, DiamondOutline, Square };
std::shared_ptr<const eng::ui::Sprite> FlatSprite(const std::string& name, FlatShape shape, eng::Color color);

}  // namespace sheep::app
