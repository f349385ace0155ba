// Meshes, textures, culling, batching and mesh animation: the CPU side of
// the 3D renderer, with fixture scenes built in code.
#include <gtest/gtest.h>
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "frontend/animation.hpp"
#include "frontend/draw_list.hpp"
#include "frontend/meshes.hpp"
#include "frontend/textures.hpp"

namespace {

using engine::MeshShape;

TEST(Meshes, EveryShapeIsClosedOutwardFacingAndInsideTheUnitBox) {
  // Each shape at full detail, then the coarse round ones.
  std::vector<std::pair<int, MeshShape>> meshes;
  // Indices below kShapeCount are the shapes at full detail. coarse_mesh returns a separate index
  // for a round shape and the shape's own index for one without a coarse version, so only the
  // round ones add a second entry.
  for (int s = 0; s < frontend::kShapeCount; ++s) {
    const auto shape = static_cast<MeshShape>(s);
    meshes.emplace_back(s, shape);
    if (frontend::coarse_mesh(shape) != s) meshes.emplace_back(frontend::coarse_mesh(shape), shape);
  }
  // Ties the list to the mesh table: a mesh that no shape leads to would make the counts differ
  // and go untested.
  ASSERT_EQ(static_cast<int>(meshes.size()), frontend::kMeshCount);
  for (const auto& [index, shape] : meshes) {
    SCOPED_TRACE(index);
    const frontend::MeshData m = frontend::make_mesh(index);
    if (index >= frontend::kShapeCount) {
      EXPECT_LT(m.vertices.size(), frontend::make_mesh(shape).vertices.size()) << "fewer facets";
    }
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // The bounds start inverted so that the first vertex sets both. The mean of the vertices lies
    // within a convex solid, which gives the later facing check its inner point.
    glm::vec3 lo(1e9f), hi(-1e9f), inside(0.0f);
    for (const auto& v : m.vertices) inside += v.position / static_cast<float>(m.vertices.size());
    for (const auto& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hi.z - lo.z, 1.0f, 1e-4f);
    // A plane has no thickness, so its height is 0 where the other shapes fill the whole unit.
    EXPECT_NEAR(hi.y - lo.y, shape == MeshShape::Plane ? 0.0f : 1.0f, 1e-4f);
    // Counter-clockwise winding seen from where the normal points, and (all
    // shapes are convex) the normal points away from a point inside.
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& c = m.vertices[m.indices[i + 2]];
      const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
      // Where vertices meet at a pole the triangle has almost no area, and its cross product gives
      // no usable direction to compare.
      if (glm::length(n) < 1e-7f) continue;  // a pole's sliver
      EXPECT_GT(glm::dot(n, a.normal), 0.0f) << "triangle " << i / 3;
      const glm::vec3 centroid = (a.position + b.position + c.position) / 3.0f;
      // Left out for the plane because its mean point lies in the surface itself: the dot product
      // would be 0 there, not positive.
      if (shape != MeshShape::Plane) {
        EXPECT_GT(glm::dot(a.normal, centroid - inside), 0.0f) << "triangle " << i / 3;
      }
    }
  }
}

TEST(Textures, NamesAliasesAndUnknownNames) {
  EXPECT_EQ(frontend::texture_layer(""), 0);
  EXPECT_GT(frontend::texture_layer("road"), 0);
  EXPECT_EQ(frontend::texture_layer("asphalt"), frontend::texture_layer("road"));
  // -1 marks an unknown name and is not a layer; the draw list has to turn it into a valid one
  // before drawing.
  EXPECT_EQ(frontend::texture_layer("no such texture"), -1);
  for (std::size_t l = 0; l < frontend::texture_table().size(); ++l) {
    const auto px = frontend::texture_pixels(static_cast<int>(l));
    ASSERT_EQ(px.size(),
              static_cast<std::size_t>(frontend::kTextureSize * frontend::kTextureSize * 4));
  }
  // The road has light markings on dark asphalt.
  const auto road = frontend::texture_pixels(frontend::texture_layer("road"));
  // The loop steps over four bytes a pixel and reads red alone. Values from 100 to 200 count as
  // neither light nor dark, so soft edges don't blur the comparison.
  int light = 0, dark = 0;
  for (std::size_t i = 0; i < road.size(); i += 4) {
    if (road[i] > 200) ++light;
    if (road[i] < 100) ++dark;
  }
  EXPECT_GT(dark, light);
  EXPECT_GT(light, 0);

  // A destination display is one line of letters seven dots tall, in the
  // lower half the signs show: a line standing on end reads as glyphs
  // turned sideways.
  const auto sign = frontend::texture_pixels(frontend::texture_layer("sign"));
  const int n = frontend::kTextureSize;
  // The box of lit pixels starts inverted. If no pixel is lit, high stays -1, which the first
  // assertion catches before the sizes are compared.
  int low = n, high = -1, left = n, right = -1;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (sign[static_cast<std::size_t>((y * n + x) * 4)] > 200) {
        low = std::min(low, y);
        high = std::max(high, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(high, 0) << "the sign shows letters";
  EXPECT_LT(high, n / 2);
  EXPECT_LT(high - low, n / 4) << "one line";
  // Comparing width with height catches a turned texture: a line standing on end would be taller
  // than wide and fail, whatever its letters.
  EXPECT_GT(right - left, 3 * (high - low)) << "a line runs across, not up";
}

TEST(Textures, EachMipLevelIsTheRoundedMeanOfTheFourPixelsUnderIt) {
  // 4x4 pixels: a checker of black and white in red, a ramp in green, blue
  // all one value, alpha clear on the left half.
  std::vector<std::uint8_t> px(4 * 4 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 4 + x) * 4)];
      // Each 2x2 block holds two 255s and two 0s, a sum of 510. Plain integer division would give
      // 127, so this channel shows whether the mean is rounded.
      p[0] = (x + y) % 2 ? 255 : 0;
      // Differs in every pixel, so a wrong choice of source pixels shows. For the block at x = 1,
      // y = 0 the values 20, 30, 21 and 31 sum to 102, and (102 + 2) / 4 = 26.
      p[1] = static_cast<std::uint8_t>(x * 10 + y);
      p[2] = 77;
      p[3] = x < 2 ? 0 : 255;
    }
  // The second argument is the edge length of the source in pixels, so the result has half that
  // edge and a quarter of the bytes.
  const auto half = frontend::next_mip_level(px, 4);
  ASSERT_EQ(half.size(), 2u * 2u * 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t* p = &half[static_cast<std::size_t>(i * 4)];
    const int x = i % 2, y = i / 2;
    EXPECT_EQ(p[0], 128);                 // (0 + 255 + 255 + 0 + 2) / 4
    EXPECT_EQ(p[1], 20 * x + 2 * y + 6);  // (4 (20x + 2y) + 0 + 10 + 1 + 11 + 2) / 4
    EXPECT_EQ(p[2], 77);
    EXPECT_EQ(p[3], x == 0 ? 0 : 255);
  }
  // Fed with the level just made, the way a mip chain is built, down to a single pixel.
  const auto one = frontend::next_mip_level(half, 2);
  ASSERT_EQ(one.size(), 4u);
  EXPECT_EQ(one[3], 128);  // (0 + 255 + 0 + 255 + 2) / 4
}

// Gives each test a fresh runtime with one empty scene. Tests fill it through box, step animation_
// if they need motion, then build list_ and inspect it. Both keep their state between calls within
// a test; tests rely on every build replacing the list's former content.
class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_.register_scene("Fixture", [](engine::Scene&) {});
    // The scene belongs to runtime_, so this pointer is good only while that runtime lives and
    // keeps the scene loaded.
    scene_ = &runtime_.load_scene_now("Fixture");
  }
  engine::GameObject& box(const std::string& name, glm::vec3 at, glm::vec3 size = glm::vec3(1.0f),
                          engine::GameObject* parent = nullptr) {
    // Ends with this function, so each object is finished before the test goes on to build a draw
    // list.
    auto guard = scene_->building();
    engine::GameObject& o = scene_->create(name, parent);
    o.set_local_position(at);
    auto& m = o.add_component<engine::MeshRenderer>();
    m.size = size;
    return o;
  }
  // Camera at the origin looking along +z, so an object's z is its distance ahead. The viewport
  // height stays unset, which turns off the choice of detail by size on screen; a test that wants
  // it sets the height itself.
  frontend::View view_along_z() {
    frontend::View v;
    v.position = glm::vec3(0.0f);
    v.forward = glm::vec3(0, 0, 1);
    v.view = frontend::look_at(v.position, v.forward, glm::vec3(0, 1, 0));
    v.projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 200.0f);
    // Repeats the far plane given to the projection above; the two have to change together.
    v.far_clip = 200.0f;
    return v;
  }
  engine::Runtime runtime_;
  engine::Scene* scene_ = nullptr;
  frontend::Animation animation_;
  frontend::DrawList list_;
};

TEST_F(SceneFixture, CullsWhatTheCameraCannotSeeAndBatchesByShape) {
  struct Case {
    const char* name;
    glm::vec3 at;
    bool visible;
  };
  const Case cases[] = {
      {"ahead", {0, 0, 20}, true},           {"behind", {0, 0, -20}, false},
      {"far left", {-200, 0, 20}, false},    {"beyond far clip", {0, 0, 260}, false},
      {"edge straddler", {12, 0, 20}, true},  // centre just outside, bounds inside
      {"above", {0, 80, 20}, false},
  };
  // At z = 20 the 60-degree view reaches about 20 * tan(30°) = 11.5 upward, so the box at y = 80
  // is well out, and the one at z = 260 lies past the far plane at 200.
  for (const Case& c : cases) box(c.name, c.at, glm::vec3(2.0f));
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  int expected = 0;
  for (const Case& c : cases) expected += c.visible ? 1 : 0;
  // Counts the meshes looked at before culling, so it equals those drawn plus those culled.
  EXPECT_EQ(list_.stats.meshes, 6);
  EXPECT_EQ(static_cast<int>(list_.opaque[static_cast<int>(MeshShape::Box)].size()), expected);
  EXPECT_EQ(list_.stats.culled, 6 - expected);
  // The surviving boxes share one mesh, so they go out in one batch however many there are.
  EXPECT_EQ(list_.stats.batches, 1);
}

TEST_F(SceneFixture, InactiveObjectsAndTheirChildrenAreNotDrawn) {
  engine::GameObject& parent = box("parent", {0, 0, 10});
  box("child", {0, 1, 0}, glm::vec3(1.0f), &parent);
  box("other", {1, 0, 10});
  // Only the parent's own flag changes. The child drops out with it, leaving 1 instance, and
  // returns without being touched when the parent is switched on again, giving 3.
  parent.set_active(false);
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_EQ(list_.opaque[0].size(), 1u);
  parent.set_active(true);
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_EQ(list_.opaque[0].size(), 3u);
}

TEST_F(SceneFixture, InstanceCarriesWorldMatrixMaterialAndTransparencyOrder) {
  engine::GameObject& parent = box("bus", {0, 0, 30}, glm::vec3(1.0f));
  // The scale reaches the child twice: its offset of 1 becomes 2 and its size of 3 becomes 6,
  // while the parent's own renderer size has no part in either.
  parent.set_local_scale(glm::vec3(2.0f));
  engine::GameObject& child = box("window", {0, 1, 0}, glm::vec3(3, 1, 1), &parent);
  auto* m = child.get_component<engine::MeshRenderer>();
  m->shape = MeshShape::Plane;
  m->material.color = glm::vec4(0.2f, 0.4f, 0.6f, 0.5f);
  m->material.texture = "glass";
  m->set_texture_offset({0.0f, 5.0f});
  engine::GameObject& near_glass = box("near glass", {0, 0, 10}, glm::vec3(1.0f));
  near_glass.get_component<engine::MeshRenderer>()->shape = MeshShape::Plane;
  // An alpha below 1 is what moves a mesh from the opaque lists to the transparent ones.
  near_glass.get_component<engine::MeshRenderer>()->material.color.a = 0.5f;

  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  const auto& planes = list_.transparent[static_cast<int>(MeshShape::Plane)];
  // Blending needs what lies behind to be drawn already, hence far before near. The count is
  // asserted first because the checks below index both entries.
  ASSERT_EQ(planes.size(), 2u);
  // Far first.
  const frontend::Instance& far = planes[0];
  // Each instance holds the top three rows of its world matrix, so the w parts are the position
  // and row0.x is the drawn width of an unturned mesh.
  EXPECT_FLOAT_EQ(far.row0.w, 0.0f);
  EXPECT_FLOAT_EQ(far.row1.w, 2.0f);  // 1 m up, scaled by the parent's 2
  EXPECT_FLOAT_EQ(far.row2.w, 30.0f);
  EXPECT_FLOAT_EQ(far.row0.x, 6.0f);  // size 3 times scale 2
  EXPECT_EQ(far.color, glm::vec4(0.2f, 0.4f, 0.6f, 0.5f));
  EXPECT_FLOAT_EQ(far.uv.w, 5.0f);
  EXPECT_EQ(static_cast<int>(far.params.x), frontend::texture_layer("glass"));
  EXPECT_FLOAT_EQ(planes[1].row2.w, 10.0f);
}

TEST_F(SceneFixture, UnknownTextureIsReportedAndDrawnPlain) {
  box("thing", {0, 0, 10}).get_component<engine::MeshRenderer>()->material.texture = "marble";
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  ASSERT_EQ(list_.unknown_textures, std::vector<std::string>{"marble"});
  // The name is reported, and layer 0 stands in for the -1 of the lookup, so the object still
  // appears.
  EXPECT_EQ(list_.opaque[0][0].params.x, 0.0f);
}

TEST_F(SceneFixture, ChoosesMainCameraThenDepthAndSkipsDisabledOnes) {
  // Each camera gets its own x, which the checks then read from the view's position to tell which
  // one was chosen.
  auto camera = [&](const char* name, glm::vec3 at, int depth, bool main, bool enabled) {
    auto guard = scene_->building();
    engine::GameObject& o = scene_->create(name);
    o.set_local_position(at);
    auto& c = o.add_component<engine::Camera>();
    c.depth = depth;
    c.is_main = main;
    c.set_enabled(enabled);
  };
  // With no camera in the scene a view still comes back, marked as not taken from the scene.
  EXPECT_FALSE(frontend::choose_view(*scene_, 1.0f).from_scene);
  camera("low", {1, 0, 0}, 0, false, true);
  camera("high", {2, 0, 0}, 5, false, true);
  camera("off", {3, 0, 0}, 9, false, false);
  // The camera of depth 9 is disabled, so 5 is the highest depth left.
  EXPECT_EQ(frontend::choose_view(*scene_, 1.0f).position.x, 2.0f);
  // Has the lowest depth of all, so it can win only if the main flag is weighed before depth.
  camera("main", {4, 0, 0}, -1, true, true);
  EXPECT_EQ(frontend::choose_view(*scene_, 1.0f).position.x, 4.0f);
}

TEST_F(SceneFixture, LightsNearestFirstAndOnlyWhileActive) {
  scene_->render_settings().night = true;
  for (int i = 0; i < 12; ++i) {
    auto guard = scene_->building();
    engine::GameObject& o = scene_->create("lamp" + std::to_string(i));
    // Created from far to near: lamp0 stands at z = 120 and lamp11 at z = 10, so creation order
    // alone would give the wrong first light.
    o.set_local_position({0, 3, static_cast<float>(10 * (12 - i))});
    o.add_component<engine::Light>().range = 5.0f;
  }
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  // There are more lamps than a view takes or just as many, so the list ends up exactly full and
  // the nearest must come first.
  ASSERT_EQ(static_cast<int>(list_.lights.size()), frontend::DrawList::kMaxLights);
  EXPECT_FLOAT_EQ(list_.lights[0].position.z, 10.0f);
  // A cosine below -0.5 means a cone wider than 120 degrees to each side, as fits a light that
  // shines all round.
  EXPECT_LT(list_.lights[0].cos_outer, -0.5f);  // a point light
  scene_->find("lamp11")->set_active(false);
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_FLOAT_EQ(list_.lights[0].position.z, 20.0f);
  // Behind the camera, out of reach: not a light of this view.
  scene_->find("lamp10")->set_local_position({0, 3, -30});
  // With lamp11 off and lamp10 30 m behind with a range of 5, lamp9 at z = 30 is the nearest left.
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_FLOAT_EQ(list_.lights[0].position.z, 30.0f);
  // By day the street lamps are off; a headlight (a spot) still shines.
  scene_->render_settings().night = false;
  // Turns the farthest lamp into a spot, so the single light left by day can be told by its z of
  // 120.
  scene_->find("lamp0")->get_component<engine::Light>()->spot_angle = 60.0f;
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  ASSERT_EQ(list_.lights.size(), 1u);
  EXPECT_FLOAT_EQ(list_.lights[0].position.z, 120.0f);
}

TEST_F(SceneFixture, ADomeAroundTheCameraIsDrawnFromInside) {
  // The size is a diameter: the dome's radius is 450, and the camera at the origin is inside it.
  // The small ball is there to show that other spheres keep to the ordinary list.
  auto& dome = *box("SkyDome", {0, 0, 0}, glm::vec3(900.0f)).get_component<engine::MeshRenderer>();
  dome.shape = MeshShape::Sphere;
  box("Ball", {0, 0, 20}, glm::vec3(2.0f)).get_component<engine::MeshRenderer>()->shape =
      MeshShape::Sphere;
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  const auto s = static_cast<std::size_t>(MeshShape::Sphere);
  EXPECT_EQ(list_.inside[s].size(), 1u);
  EXPECT_EQ(list_.opaque[s].size(), 1u);
  // From outside the same dome is an ordinary mesh.
  scene_->find("SkyDome")->set_local_position({0, 0, 500});
  // Centred 500 ahead with a radius of 450, the dome now begins at z = 50, so the camera is
  // outside and the dome is still in view.
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_TRUE(list_.inside[s].empty());
  EXPECT_EQ(list_.opaque[s].size(), 2u);
}

TEST_F(SceneFixture, WhatWearsTheSkyIsShadedAsTheSkyFromInsideOrOut) {
  auto& dome = *box("SkyDome", {0, 0, 0}, glm::vec3(900.0f)).get_component<engine::MeshRenderer>();
  dome.shape = MeshShape::Sphere;
  dome.material.texture = "sky";
  box("Ball", {0, 0, 20}, glm::vec3(2.0f)).get_component<engine::MeshRenderer>()->shape =
      MeshShape::Sphere;
  const auto s = static_cast<std::size_t>(MeshShape::Sphere);
  // The first place puts the camera inside the dome and the second outside; the sky list must win
  // over the inside list and the opaque one alike.
  for (const glm::vec3 at : {glm::vec3(0.0f), glm::vec3(0, 0, 500)}) {
    SCOPED_TRACE(at.z);
    scene_->find("SkyDome")->set_local_position(at);
    frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
    EXPECT_EQ(list_.sky[s].size(), 1u);
    EXPECT_TRUE(list_.inside[s].empty());
    EXPECT_EQ(list_.opaque[s].size(), 1u) << "the ball";
  }
  // A see-through sky stays with the see-through surfaces, far to near.
  dome.material.color.a = 0.5f;
  // The dome still stands at z = 500 from the loop's last round. Transparency is weighed before
  // the sky texture, so it leaves the sky list.
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_TRUE(list_.sky[s].empty());
  EXPECT_EQ(list_.transparent[s].size(), 1u);
}

TEST_F(SceneFixture, RoundShapesSmallOnScreenGetFewerFacetsAndSpecksAreDropped) {
  struct Case {
    const char* what;
    float z;
    bool glows;
    int mesh;  // -1: not drawn
  };
  const int ball = static_cast<int>(MeshShape::Sphere);
  const int coarse = frontend::coarse_mesh(MeshShape::Sphere);
  // A ball of 0.2 m in a 720-pixel view of 60 degrees: its bounds' radius
  // is about 108 pixels a metre away.
  const Case cases[] = {
      {"near: full detail", 5.0f, false, ball},
      {"a few pixels: coarse", 20.0f, false, coarse},
      {"under a pixel: dropped", 180.0f, false, -1},
      {"under a pixel but shining: kept", 180.0f, true, coarse},
  };
  frontend::View view = view_along_z();
  // Size on screen can be judged only once the picture's height is known.
  view.viewport_height = 720.0f;
  engine::GameObject& o = box("Ball", {0, 0, 0}, glm::vec3(0.2f));
  auto& m = *o.get_component<engine::MeshRenderer>();
  m.shape = MeshShape::Sphere;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o.set_local_position({0, 0, c.z});
    m.material.emissive = c.glows ? 1.0f : 0.0f;
    frontend::build_draw_list(*scene_, animation_, view, list_);
    // Goes through every mesh list, so a ball drawn at both levels of detail, or at the wrong one,
    // fails as well.
    for (int i = 0; i < frontend::kMeshCount; ++i)
      EXPECT_EQ(list_.opaque[static_cast<std::size_t>(i)].size(), i == c.mesh ? 1u : 0u) << i;
    EXPECT_EQ(list_.stats.culled, c.mesh < 0 ? 1 : 0);
  }
  // Without the picture's size everything is drawn in full.
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  // The ball is still at 180 m from the last case, yet with no height given it gets the full mesh.
  EXPECT_EQ(list_.opaque[static_cast<std::size_t>(ball)].size(), 1u);
}

TEST_F(SceneFixture, OnlyMeshesALampReachesAreShadedForTheLamps) {
  scene_->render_settings().night = true;
  {
    auto guard = scene_->building();
    engine::GameObject& lamp = scene_->create("Lamp");
    lamp.set_local_position({0, 3, 20});
    lamp.add_component<engine::Light>().range = 5.0f;
  }
  // Offset by 3 down and 2 along, it is about 3.6 m from the lamp, inside the range of 5 even
  // without its bounds.
  box("under the lamp", {0, 0, 22});
  // Its centre is out of range, but 6.3 - 1.7 = 4.6 is under 5: the nearest part of the bounds
  // decides, not the centre.
  box("within reach", {0, 0, 25.5f}, glm::vec3(2.0f));  // 6.3 m off, bounds 1.7 m
  box("out of reach", {0, 0, 40});
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  ASSERT_EQ(list_.lights.size(), 1u);
  // Lit and unlit meshes go to separate lists, each mesh to one of them, so only the far box stays
  // in the plain list.
  EXPECT_EQ(list_.opaque_lit[0].size(), 2u);
  ASSERT_EQ(list_.opaque[0].size(), 1u);
  EXPECT_FLOAT_EQ(list_.opaque[0][0].row2.w, 40.0f);
  // By day the lamp is out: nothing is shaded for it.
  scene_->render_settings().night = false;
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_TRUE(list_.opaque_lit[0].empty());
  EXPECT_EQ(list_.opaque[0].size(), 3u);
  // Under rain a lamp's shine on the wet ground reaches further than its
  // light: what lies in that wider ring is shaded for the lamp too.
  scene_->render_settings().night = true;
  // 8.5 - 0.9 = 7.6 is beyond the dry range of 5, so it joins the lit list only once rain widens
  // the reach; the box at z = 40 stays out either way.
  box("shone on when wet", {0, 0, 28});  // 8.5 m off, bounds 0.9 m
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_EQ(list_.opaque_lit[0].size(), 2u) << "dry";
  scene_->render_settings().rain = 0.5f;
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  EXPECT_EQ(list_.opaque_lit[0].size(), 3u) << "wet";
  ASSERT_EQ(list_.opaque[0].size(), 1u);
  EXPECT_FLOAT_EQ(list_.opaque[0][0].row2.w, 40.0f);
}

TEST_F(SceneFixture, OpaqueMeshesAreDrawnNearToFar) {
  // Created in mixed order, so neither creation order nor its reverse would pass. Near first lets
  // the depth test reject hidden pixels early.
  for (float z : {50.0f, 10.0f, 30.0f}) box("box", {0, 0, z});
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  ASSERT_EQ(list_.opaque[0].size(), 3u);
  EXPECT_FLOAT_EQ(list_.opaque[0][0].row2.w, 10.0f);
  EXPECT_FLOAT_EQ(list_.opaque[0][2].row2.w, 50.0f);
}

TEST_F(SceneFixture, DoorsSlideOpenFromTheAnimatorAndFreezeWhenItIsDisabled) {
  engine::GameObject& bus = box("Bus", {0, 0, 30}, {2.5f, 3, 10});
  engine::GameObject& door = box("FrontDoor", {1.25f, 0, 4}, {0.1f, 2.5f, 1.2f}, &bus);
  box("Body", {0, 0, 0}, glm::vec3(1.0f), &bus);
  engine::Animator* anim = nullptr;
  {
    auto guard = scene_->building();
    anim = &bus.add_component<engine::Animator>();
  }
  // Rebuilds the list and finds the door by its drawn width of 0.1, as the bus is 2.5 wide and the
  // body 1. If no door is drawn, the far-off point makes the checks fail.
  auto door_pos = [&] {
    frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
    for (const auto& inst : list_.opaque[0])
      if (inst.row0.x < 0.5f) return glm::vec3(inst.row0.w, inst.row1.w, inst.row2.w);
    return glm::vec3(-999.0f);
  };
  const glm::vec3 closed = door_pos();
  EXPECT_FLOAT_EQ(closed.z, 34.0f);
  anim->set_bool("DoorOpen", true);
  // One step of the full slide time takes the door from closed to fully open.
  animation_.update(*scene_, frontend::Animation::kDoorSeconds);
  const glm::vec3 open = door_pos();
  EXPECT_GT(open.x, closed.x + 0.05f);                       // stepped out on its own side
  EXPECT_LT(open.z, closed.z - 1.0f);                        // slid back along the bus
  // The slide goes only into the draw list; the object's own position must stay as the scene set
  // it.
  EXPECT_EQ(door.local_position(), glm::vec3(1.25f, 0, 4));  // the scene is untouched

  anim->set_bool("DoorOpen", false);
  // The door is told to close, but with the animator disabled even ten seconds may not move it, so
  // the position must match exactly.
  anim->set_enabled(false);
  animation_.update(*scene_, 10.0);
  EXPECT_EQ(door_pos(), open);
  anim->set_enabled(true);
  // Enabled again, the animator takes up the pending close, and the door must end exactly where it
  // began, with no offset left.
  animation_.update(*scene_, frontend::Animation::kDoorSeconds);
  EXPECT_EQ(door_pos(), closed);
}

TEST_F(SceneFixture, DoorsTheSceneSlidesItselfAreNotMovedAgain) {
  engine::GameObject& bus = box("Bus", {0, 0, 30}, {2.5f, 3, 10});
  engine::GameObject& door = box("Door2", {1.25f, 0, 0}, {0.1f, 2.5f, 1.2f}, &bus);
  engine::Animator* anim = nullptr;
  {
    auto guard = scene_->building();
    anim = &bus.add_component<engine::Animator>();
  }
  // One step with the door closed and at rest comes before the scene starts to move it.
  animation_.update(*scene_, 0.1);
  anim->set_bool("DoorOpen", true);
  // The scene's own door motion moves the panel during the same frame.
  door.set_local_position({1.25f, 0, -0.5f});
  animation_.update(*scene_, 0.1);
  door.set_local_position({1.25f, 0, -1.2f});
  // Gives a slide of the animation's own the full time to show up. The door must still be at 30 -
  // 1.2 = 28.8, not pushed further back.
  animation_.update(*scene_, frontend::Animation::kDoorSeconds);
  frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
  // Without this flag the test would pass unnoticed if no door were drawn, since the checks sit
  // inside the loop.
  bool found = false;
  for (const auto& inst : list_.opaque[0])
    if (inst.row0.x < 0.5f) {
      found = true;
      EXPECT_FLOAT_EQ(inst.row2.w, 30.0f - 1.2f);  // where the scene put it, no more
      EXPECT_FLOAT_EQ(inst.row0.w, 1.25f);
    }
  EXPECT_TRUE(found);
}

TEST_F(SceneFixture, SittingFigureIsDrawnLowerAndWalkingOneBobs) {
  // The centre at 0.9 is half the height of 1.8, so the figure's feet are on y = 0 and its top is
  // at 1.8.
  engine::GameObject& walker = box("Passenger", {0, 0.9f, 20}, {0.5f, 1.8f, 0.5f});
  engine::Animator* anim = nullptr;
  {
    auto guard = scene_->building();
    anim = &walker.add_component<engine::Animator>();
  }
  auto top = [&] {
    frontend::build_draw_list(*scene_, animation_, view_along_z(), list_);
    const auto& i = list_.opaque[0].at(0);
    // Taking the top rather than the centre catches a figure that is moved down as well as one
    // that is drawn shorter.
    return i.row1.w + 0.5f * i.row1.y;  // centre height plus half the drawn height
  };
  const float standing = top();
  EXPECT_NEAR(standing, 1.8f, 1e-4f);
  anim->set_bool("Sit", true);
  animation_.update(*scene_, 1.0);
  EXPECT_LT(top(), standing - 0.3f);
  anim->set_bool("Sit", false);
  anim->set_bool("Walk", true);
  animation_.update(*scene_, 1.0);
  float highest = 0.0f, lowest = 10.0f;
  // One sample could fall at any point of the step, so the top is followed through 20 steps of
  // 0.05 s, one second in all, and only its spread is checked.
  for (int i = 0; i < 20; ++i) {
    animation_.update(*scene_, 0.05);
    highest = std::max(highest, top());
    lowest = std::min(lowest, top());
  }
  EXPECT_GT(highest - lowest, 0.02f);
}

TEST(Frustum, TopDownViewSeesAroundItsCentreOnlyAndTurnsWithTheHeading) {
  // Map convention: heading up the screen, the world's right to the right.
  struct Case {
    float heading_degrees;
    glm::vec3 point;
    glm::vec2 expect_ndc;
  };
  // The view is centred on (100, 100) and reaches 40 each way, so offsets divide by 40: 30 ahead
  // gives 0.75, 20 to the side gives 0.5, and 40 lands on the edge at 1.
  const Case cases[] = {
      {0.0f, {100, 0, 130}, {0.0f, 0.75f}},  // ahead is up
      {0.0f, {120, 0, 100}, {0.5f, 0.0f}},   // +x is right
      {90.0f, {140, 0, 100}, {0.0f, 1.0f}},  // facing +x: +x is up
      {90.0f, {100, 0, 80}, {0.5f, 0.0f}},   // ... and -z is right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading_degrees);
    const frontend::View v =
        frontend::top_down_view({100, 0, 100}, {40, 40}, glm::radians(c.heading_degrees));
    // The same product of projection and view goes to the frustum below, so both checks cover one
    // transform.
    const glm::vec4 clip = v.projection * v.view * glm::vec4(c.point, 1.0f);
    EXPECT_NEAR(clip.x / clip.w, c.expect_ndc.x, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, c.expect_ndc.y, 1e-4f);
  }
  const frontend::View v = frontend::top_down_view({100, 0, 100}, {40, 40}, 0.0f);
  const auto f = frontend::Frustum::from(v.projection * v.view);
  EXPECT_TRUE(f.sphere_visible({100, 0, 100}, 1.0f));
  // A corner case: 30 off on both axes is inside a square reaching 40, though the point is about
  // 42 from the centre. The next sphere, 60 off with radius 1, is clear of the edge.
  EXPECT_TRUE(f.sphere_visible({130, 0, 130}, 1.0f));
  EXPECT_FALSE(f.sphere_visible({160, 0, 100}, 1.0f));
}

}  // namespace
