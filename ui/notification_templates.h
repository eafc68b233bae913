#pragma once
// The scene's banner template, the parent of the shown banners, the loading
// box and the general warning paper, built under one interface node (below a
// canvas) and wired into the manager. The app's scene and the tests use the
// same ones.
namespace eng {
class Node;
}

namespace sheep {

class DisplayNotificationManager;

void BuildNotificationTemplates(eng::Node& parent, DisplayNotificationManager& manager);

}  // namespace sheep
