/*
 * Checks how the camera views share one camera object with the driving camera: which view comes
 * next, which one is shown, and what each puts in place and takes away. The first test runs a
 * table through the free functions. The other two build a Rig, call Cycle() or switch components
 * on and off, and step the runtime before reading positions and active flags, since the result is
 * read from the scene after a frame. The chosen view outlives a rig, so each Rig sets it back to
 * Chase first.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "packages/vehicle/camera_views.hpp"
#include "packages/vehicle/driving_camera.hpp"
#include "packages/vehicle/wipers.hpp"

namespace {

using engine::GameObject;
using engine::Scene;
using vehicle::CameraView;

TEST(CameraViews, CyclingOffersTheDoorsOnlyWhileParked) {
  struct Case {
    CameraView from;
    bool parked;
    CameraView next, shown;
  };
  // Each row is the stored choice, whether the bus is parked, the choice after one cycle and the
  // view on screen. From Cockpit the next is Chase while driving but Doors while parked.
  const Case cases[] = {
      {CameraView::Chase, false, CameraView::Cockpit, CameraView::Chase},
      {CameraView::Cockpit, false, CameraView::Chase, CameraView::Cockpit},
      // A doors choice carried off a stop shows the chase camera; the seat is next.
      {CameraView::Doors, false, CameraView::Cockpit, CameraView::Chase},
      {CameraView::Chase, true, CameraView::Cockpit, CameraView::Chase},
      {CameraView::Cockpit, true, CameraView::Doors, CameraView::Cockpit},
      {CameraView::Doors, true, CameraView::Chase, CameraView::Doors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(vehicle::camera_view_name(c.from)) + (c.parked ? " parked" : ""));
    EXPECT_EQ(vehicle::next_camera_view(c.from, c.parked), c.next);
    EXPECT_EQ(vehicle::shown_camera_view(c.from, c.parked), c.shown);
    // The name must parse back to the same view, so a new view needs both directions.
    EXPECT_EQ(vehicle::parse_camera_view(vehicle::camera_view_name(c.from)), c.from);
  }
  EXPECT_FALSE(vehicle::parse_camera_view("roof"));
}

// A rig (camera, driving camera, views) following a bus with the marks the
// views stand at, and a mirror camera.
struct Rig {
  // Holds the scene that the pointers below point into; Rig never deletes them.
  engine::Runtime rt;
  GameObject* bus = nullptr;
  GameObject* rig = nullptr;
  GameObject* mirror = nullptr;
  GameObject* dash = nullptr;
  GameObject* corner = nullptr;
  vehicle::DrivingCamera* chase = nullptr;
  vehicle::CameraViews* views = nullptr;
  vehicle::Wipers* wipers = nullptr;

  Rig() {
    // Must come before the CameraViews component is added, or a view left by an earlier test could
    // be where this rig starts.
    vehicle::chosen_camera_view() = CameraView::Chase;
    rt.register_scene("Views", [](Scene&) {});
    Scene& s = rt.load_scene_now("Views");
    // Held to the end of the constructor, so every object and component below is added under the
    // same guard.
    auto guard = s.building();
    bus = &s.create("Bus");
    // Off the origin, so that a mark's local offset cannot pass for its world position: CockpitEye
    // stands at (9.5, 2, 24).
    bus->set_position({10, 0, 20});
    wipers = &bus->add_component<vehicle::Wipers>();
    s.create("CockpitEye", bus).set_local_position({-0.5f, 2.0f, 4.0f});
    s.create("DoorsEye", bus).set_local_position({4.0f, 4.5f, 6.0f});
    s.create("MirrorLeftEye", bus).set_local_position({-1.7f, 2.2f, 5.0f});
    corner = &s.create("CornerPost", bus);
    rig = &s.create("CarCamera");
    rig->add_component<engine::Camera>().is_main = true;
    chase = &rig->add_component<vehicle::DrivingCamera>();
    chase->target = bus;
    // The camera's place then depends on the follow spot alone, not on sweeps for obstacles.
    chase->keep_line_clear = false;
    views = &rig->add_component<vehicle::CameraViews>();
    mirror = &s.create("MirrorCamera");
    mirror->add_component<engine::Camera>().offscreen = true;
    views->mirrors.push_back({mirror, "MirrorLeftEye"});
    dash = &s.create("Dashboard");
    // Starts inactive, so finding it active later shows that the seat view switched it on.
    dash->set_active(false);
    views->cockpit_parts.push_back(dash);
    views->hidden_from_seat = {"CornerPost"};
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) rt.step(1.0 / 60.0);
  }
  // World position, read afresh on each call so it follows the bus. The name must be one of the
  // bus's children, as the result of the lookup is used unchecked.
  glm::vec3 mark(const char* name) const { return bus->find_child(name)->position(); }
};

TEST(CameraViews, TheDriversSeatBringsTheDashboardAndMirrorsAndGivesTheChaseCameraBack) {
  Rig r;
  r.step(5);
  const glm::vec3 behind = r.rig->position();
  // The bus is at z = 20 facing +z and the default distance is 13, so the follow spot is near z =
  // 7.
  EXPECT_LT(behind.z, 20.0f) << "the chase camera stands behind the bus";
  EXPECT_FALSE(r.mirror->get_component<engine::Camera>()->enabled());

  r.views->Cycle();
  r.step();
  EXPECT_EQ(r.views->shown(), CameraView::Cockpit);
  EXPECT_NEAR(glm::distance(r.rig->position(), r.mark("CockpitEye")), 0.0f, 1e-4f);
  EXPECT_TRUE(r.dash->active_self());
  EXPECT_FALSE(r.corner->active_self()) << "the corner post is hidden from the seat";
  EXPECT_TRUE(r.mirror->get_component<engine::Camera>()->enabled());
  EXPECT_NEAR(glm::distance(r.mirror->position(), r.mark("MirrorLeftEye")), 0.0f, 1e-4f);
  EXPECT_LT(r.rig->get_component<engine::Camera>()->near_clip, 0.3f);
  EXPECT_TRUE(r.wipers->in_view) << "the blades are drawn from the seat";
  // The seat moves with the bus.
  r.bus->set_position({10, 0, 40});
  // One frame is enough after a 20 m jump: the seat view sits on its mark without the chase
  // camera's easing.
  r.step();
  EXPECT_NEAR(glm::distance(r.rig->position(), r.mark("CockpitEye")), 0.0f, 1e-4f);
  EXPECT_EQ(vehicle::chosen_camera_view(), CameraView::Cockpit) << "remembered for the next rig";
  // The rig switched off (the large map): the dashboard and mirrors go with it.
  r.rig->set_active(false);
  r.step();
  EXPECT_FALSE(r.dash->active_self());
  EXPECT_FALSE(r.mirror->get_component<engine::Camera>()->enabled());
  EXPECT_TRUE(r.corner->active_self());
  EXPECT_FALSE(r.wipers->in_view);
  // No Cycle() here: the choice survives the switch-off, so the seat's parts must return by
  // themselves.
  r.rig->set_active(true);
  r.step();
  EXPECT_TRUE(r.dash->active_self());
  EXPECT_TRUE(r.mirror->get_component<engine::Camera>()->enabled());

  r.views->Cycle();  // back to the chase camera (no doors while driving)
  r.step(60);
  EXPECT_EQ(r.views->shown(), CameraView::Chase);
  EXPECT_FALSE(r.dash->active_self());
  EXPECT_TRUE(r.corner->active_self());
  EXPECT_FALSE(r.mirror->get_component<engine::Camera>()->enabled());
  // With the bus at z = 40 the seat is at z = 44 and the follow spot near z = 27, so 3 m leaves
  // ample room for easing.
  EXPECT_GT(glm::distance(r.rig->position(), r.mark("CockpitEye")), 3.0f);
  EXPECT_NEAR(r.rig->get_component<engine::Camera>()->near_clip, 0.3f, 1e-6f);
  EXPECT_FALSE(r.wipers->in_view);
}

TEST(CameraViews, ParkedTheDoorsViewComesInTheCycleAndTheStopsViewpointIsKept) {
  Rig r;
  r.step(5);
  // Game code parks: the driving camera off, the rig at the stop's viewpoint.
  r.chase->set_enabled(false);
  const glm::vec3 viewpoint{3, 6, 9};
  r.rig->set_position(viewpoint);
  r.step();
  EXPECT_TRUE(r.views->parked());
  // Compared exactly, because the chase view must leave a parked rig where game code put it.
  EXPECT_EQ(r.rig->position(), viewpoint);

  r.views->Cycle();
  r.step();
  EXPECT_EQ(r.views->shown(), CameraView::Cockpit);
  r.views->Cycle();
  r.step();
  EXPECT_EQ(r.views->shown(), CameraView::Doors);
  EXPECT_NEAR(glm::distance(r.rig->position(), r.mark("DoorsEye")), 0.0f, 1e-4f);
  EXPECT_FALSE(r.dash->active_self()) << "the dashboard is the seat's alone";
  r.views->Cycle();
  r.step();
  EXPECT_EQ(r.views->shown(), CameraView::Chase);
  EXPECT_NEAR(glm::distance(r.rig->position(), viewpoint), 0.0f, 1e-4f)
      << "the chase view gives back the stop's viewpoint";

  // A doors choice is kept through the drive and shown at the next stop.
  r.views->Cycle();
  // Two cycles with no frame between them go from Chase through Cockpit to Doors; each call moves
  // the choice at once.
  r.views->Cycle();
  r.step();
  ASSERT_EQ(r.views->view, CameraView::Doors);
  r.chase->set_enabled(true);
  r.step(3);
  // The choice stays Doors while the view shown falls back to Chase, which is why view and shown()
  // are checked separately.
  EXPECT_EQ(r.views->shown(), CameraView::Chase);
  EXPECT_GT(glm::distance(r.rig->position(), r.mark("DoorsEye")), 1.0f);
  r.chase->set_enabled(false);
  r.step();
  // Parking again brings the doors view back in one frame, without another Cycle().
  EXPECT_NEAR(glm::distance(r.rig->position(), r.mark("DoorsEye")), 0.0f, 1e-4f);
}

}  // namespace
