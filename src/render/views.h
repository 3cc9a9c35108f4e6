// The views a frame is drawn through: the camera's, the sun's fitted to what the camera sees,
// and the contact view from under the floor. Plain math, so it is tested without a GPU.
#pragma once

#include <array>
#include <glm/glm.hpp>

namespace render {

// The camera as the renderer uses it, with the aspect of the drawable.
struct ViewSetup {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 position{0.0f};
  glm::vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
};
// The view matrix keeps the camera object's +x on the screen's right and its +z into the
// screen (how level data places cameras), so it includes a mirror: front faces turn clockwise.
ViewSetup viewFor(const glm::mat4& cameraWorld, float fovDegrees, float nearPlane, float farPlane, bool orthographic,
                  float orthographicSize, float aspect);

// An orthographic sun view that covers the part of the ground (and what stands on it up to
// `height`) the camera sees, nearer than `maxDistance`, with a margin. Its bounds move in steps
// of whole texels (for maps a multiple of 16 texels across), so a camera that moves a little
// keeps the same matrix and the map can be kept.
glm::mat4 fitShadow(const ViewSetup& view, glm::vec3 lightDirection, float height, float maxDistance);

// The contact-shadow view: looking straight up from below the floor over the same ground
// footprint, so its depth map holds the height of the lowest caster surface above each point.
// Its bounds move in steps as fitShadow's do.
struct ContactView {
  glm::mat4 viewProj{1.0f};
  float bottom = -1.0f;  // world y of depth 0
  float depth = 1.0f;    // world units from depth 0 to depth 1
  float extent = 1.0f;   // world units across the map
};
ContactView fitContact(const ViewSetup& view, float maxDistance);

// Six frustum planes (a, b, c, d) of a view-projection matrix, the inside where
// a*x + b*y + c*z + d >= 0.
using Frustum = std::array<glm::vec4, 6>;
Frustum frustumPlanes(const glm::mat4& viewProj);
bool sphereVisible(const Frustum& planes, glm::vec3 center, float radius);

}  // namespace render
