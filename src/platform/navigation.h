// Ways round what stands on the floor. Obstacles (a wall, a bench, a kiosk) register with the
// world's navigation service, each as a convex outline on the floor plane already grown by a
// walker's half width; a walker asks for its way once, when it is given a new destination, and
// walks the corners it gets. The way is the shortest one over the obstacles' corners (a
// visibility graph: a straight line when nothing is in the way, else from corner to corner).
//
// The service keeps no copy of the scene: it reads every obstacle's outline when a way is asked
// for, and builds its corners again only when an outline changed (an obstacle switched on, off or
// moved). Whether two corners see each other is worked out when a search first needs it and kept
// until then.
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class NavObstacle {
 public:
  virtual ~NavObstacle() = default;
  // Its outline while it stands (world x and z of four corners in order round it, already grown
  // by a walker's half width); false while it does not stand (switched off).
  virtual bool navOutline(std::array<glm::vec2, 4>& corners) const = 0;
};

class Navigation {
 public:
  // How far outside an outline's corner a way turns, so it passes the corner without touching.
  static constexpr float kCornerClearance = 0.05f;

  void add(const NavObstacle& obstacle);
  void remove(const NavObstacle& obstacle);
  std::size_t obstacleCount() const { return obstacles_.size(); }

  // The way from `from` to `to` on the floor plane: the corners to pass, then `to` itself (the
  // corners take `to`'s height). Just {to} when the straight way is clear, and also when no way
  // round exists (a walker then walks straight, as it would without obstacles). An obstacle that
  // holds `from` (a walker standing in its margin) does not stop the first leg; one that holds
  // `to` does not stop the last.
  std::vector<glm::vec3> route(glm::vec3 from, glm::vec3 to);
  // Whether the straight way between two floor points crosses no standing obstacle.
  bool clear(glm::vec3 from, glm::vec3 to);
  // Whether a floor point lies inside a standing obstacle.
  bool blocked(glm::vec3 p);

  // How many ways were searched corner to corner (the straight ones not counted), and how often
  // the corners were built again: for tests and benchmarks.
  long long searches() const { return searches_; }
  long long rebuilds() const { return rebuilds_; }

 private:
  struct Outline {
    std::array<glm::vec2, 4> corners;
    std::array<glm::vec2, 4> normals;  // outward, of the edge from corner i to i + 1
    std::array<float, 4> offsets;      // inside where dot(normal, p) < offset
    glm::vec2 lo, hi;                  // bounding box
  };

  // Reads the outlines; rebuilds the corners when one changed.
  void refresh();
  bool inside(const Outline& o, glm::vec2 p) const;
  bool crosses(const Outline& o, glm::vec2 a, glm::vec2 b) const;
  // Whether a segment crosses a standing outline, except those marked in `skip` (or none).
  bool segmentClear(glm::vec2 a, glm::vec2 b, const std::vector<char>* skipA, const std::vector<char>* skipB) const;
  bool nodesSee(std::size_t i, std::size_t j);

  std::vector<const NavObstacle*> obstacles_;
  std::vector<std::array<glm::vec2, 4>> read_;  // the outlines as last read, standing ones only
  std::vector<Outline> outlines_;
  std::vector<glm::vec2> nodes_;     // corners a way may turn at, clear of every outline
  std::vector<std::uint8_t> sees_;   // nodes x nodes: 0 not worked out, 1 clear, 2 blocked
  bool dirty_ = true;
  long long searches_ = 0;
  long long rebuilds_ = 0;
};

}  // namespace engine
