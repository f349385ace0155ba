#pragma once
// The world's broadphase: Bullet's dynamic AABB tree for everything that
// meets everything, and a flat grid beside it for the crowd, the kinematic
// bodies (walkers, riders) that only ever meet dynamic bodies and triggers.
//
// In one tree every walker that moved searched the whole tree, its
// neighbours included, only for the pair filter to throw those pairs away;
// the cost per walker grew with the crowd. Here a crowd body's move is a
// grid update and a search of the tree of the others, whose size does not
// depend on the crowd, and a body of the tree that moves looks up the grid
// cells it covers. Crowd bodies never pair with each other, so the cost per
// walker stays the same however many there are.
//
// Pairs go to the tree's pair cache (and its filter) like any others, and
// ray and box queries see both, so nothing above this notices the split.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::physics_detail {

class CrowdBroadphase : public btBroadphaseInterface {
 public:
  // A proxy created with this bit in its filter group joins the crowd.
  static constexpr int kCrowdGroup = 1 << 14;

  CrowdBroadphase();
  ~CrowdBroadphase() override;
  CrowdBroadphase(const CrowdBroadphase&) = delete;
  CrowdBroadphase& operator=(const CrowdBroadphase&) = delete;

  btBroadphaseProxy* createProxy(const btVector3& aabb_min, const btVector3& aabb_max,
                                 int shape_type, void* user, int group, int mask,
                                 btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabb_min, const btVector3& aabb_max,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabb_min, btVector3& aabb_max) const override;
  void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
               const btVector3& aabb_min = btVector3(0, 0, 0),
               const btVector3& aabb_max = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabb_min, const btVector3& aabb_max,
                btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  btOverlappingPairCache* getOverlappingPairCache() override;
  const btOverlappingPairCache* getOverlappingPairCache() const override;
  void getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const override;
  void resetPool(btDispatcher* dispatcher) override;
  void printStats() override;

  int crowd_size() const { return int(crowd_.size()); }

 private:
  struct Member;
  struct CellRange {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool operator==(const CellRange& o) const {
      return x0 == o.x0 && z0 == o.z0 && x1 == o.x1 && z1 == o.z1;
    }
  };
  static bool is_crowd(const btBroadphaseProxy* p);
  CellRange cells_of(const btDbvtVolume& v) const;
  void bin(Member& m, const CellRange& to);
  // Calls visit(member) once for each crowd member in the cells of `box`
  // whose fat bounds overlap it.
  template <class Visit>
  void for_each_member(const btDbvtVolume& box, Visit&& visit);
  void pair_with_tree(Member& m);
  void pair_with_crowd(btBroadphaseProxy* proxy, const btDbvtVolume& volume);

  btDbvtBroadphase tree_;
  std::vector<Member*> crowd_;  // creation order
  std::unordered_map<std::int64_t, std::vector<Member*>> cells_;
  std::uint32_t stamp_ = 0;
};

}  // namespace engine::physics_detail
