#pragma once
// The way shown where the driver looks: a bold chevron floating over the
// front of the bus, turned toward the route a little way ahead, so a bend
// coming up is seen on the road before it is read on the HUD. It stands
// upright, leaning into the way, over the bus rather than on the road: the
// chase camera looks over the roof, and an arrow there hides neither the
// bus nor the street beyond.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class GameController;
class RouteGuide;

class RouteArrow : public engine::Component {
 public:
  engine::Ref<RouteGuide> guide;
  engine::Ref<GameController> controller;
  // The chevron itself, drawn in its own x-y plane with its point at +y;
  // hidden while the guide has no way to show.
  engine::Ref<engine::GameObject> shape;

  float look_ahead_metres = 35.0f;  // the point of the way the arrow turns toward
  float ahead_metres = 0.5f;        // over the middle of the roof
  // Above the height the bus's own guide arrow floats at (its roof and a
  // margin, per bus), so the chevron clears every bus's roof.
  float lift_metres = 1.0f;
  float default_height = 4.5f;  // a bus without a guide arrow height
  float lean_degrees = 10.0f;   // top leaning away, a touch: it points into the road
  float max_turn_degrees = 135.0f;
  float turn_rate = 5.0f;  // 1/s: how fast it swings round
  // Nearer the driving camera than this (pulled in over the roof by a wall
  // behind the bus) the arrow would fill the view: it steps aside.
  float min_camera_metres = 8.0f;
  // This near a stop (along the way) the lit bay shows where to go, and
  // the arrow, seen just where the bay is, would only hide it.
  float hand_over_metres = 40.0f;

  void LateUpdate() override;

  bool showing() const { return showing_; }
  // Where it points, seen from the driver's seat: 0 straight on, positive
  // to the right.
  float turn_degrees() const { return turn_; }

 private:
  bool showing_ = false;
  bool snap_ = true;
  float turn_ = 0.0f;
};
