/*
 * Runs two broadphases as one: proxies whose filter group has kCrowdGroup live in a hash grid of
 * ground cells, and the rest go to Bullet's tree. Both sides share the tree's pair cache and id
 * counter. A proxy looks for partners on the other side when it is created or leaves its fattened
 * bounds, so crowd members are never paired with one another here. Pairs are only added at that
 * point; calculateOverlappingPairs later drops those whose bounds have parted.
 */
#include "engine/physics/crowd_broadphase.hpp"

#include <algorithm>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <LinearMath/btAabbUtil2.h>

namespace engine::physics_detail {

namespace {

// Grid columns on the ground (x, z); height does not bin. A walker covers
// one cell, rarely four.
constexpr btScalar kCell = 8.0f;
constexpr btScalar kInvCell = 1.0f / kCell;
// Slack round a member's bounds, so a walker re-bins and searches for
// partners every few steps rather than every step.
constexpr btScalar kMargin = 0.2f;
// A query wider than this many cells walks the whole crowd instead.
constexpr long kMaxCells = 256;

// x fills the upper 32 bits and z the lower. The unsigned cast keeps a negative z's sign bits out
// of x's half: cell (0, -1) gives 0x00000000FFFFFFFF.
std::int64_t cell_key(int x, int z) {
  return (std::int64_t(x) << 32) ^ std::int64_t(std::uint32_t(z));
}

// Floor, not truncation, keeps the cells either side of zero apart: -4 m falls in cell -1 and 4 m
// in cell 0. The clamp keeps the value within int, and the width of a range too, at most 2e9 + 1.
int cell_index(btScalar v) {
  return int(std::floor(std::clamp(v * kInvCell, btScalar(-1e9), btScalar(1e9))));
}

}  // namespace

struct CrowdBroadphase::Member : btDbvtProxy {
  Member(const btVector3& mn, const btVector3& mx, void* user, int group, int mask)
      : btDbvtProxy(mn, mx, user, group, mask) {}
  // Stands in for a tree leaf: Bullet's own pair clean-up reads the bounds
  // of both proxies of a pair through `leaf`.
  btDbvtNode node{};
  // The cells whose lists hold this member. bin keeps the two in step, and relies on a default
  // range spanning no cells.
  CellRange range;
  // The stamp of the last grid query that reached this member, so one lying in several cells is
  // visited once.
  std::uint32_t seen = 0;
};

CrowdBroadphase::CrowdBroadphase() = default;

// crowd_ owns the members; the cell lists only point at them.
CrowdBroadphase::~CrowdBroadphase() {
  for (Member* m : crowd_) delete m;
}

// Also decides which type a proxy is cast to, so its filter group must not gain or lose
// kCrowdGroup after creation.
bool CrowdBroadphase::is_crowd(const btBroadphaseProxy* p) {
  return (p->m_collisionFilterGroup & kCrowdGroup) != 0;
}

CrowdBroadphase::CellRange CrowdBroadphase::cells_of(const btDbvtVolume& v) const {
  return {cell_index(v.Mins().x()), cell_index(v.Mins().z()), cell_index(v.Maxs().x()),
          cell_index(v.Maxs().z())};
}

// Touches only the cells that differ. Going from x 0..0 to 0..1 in one row leaves cell 0 alone and
// adds the member to cell 1. Emptied lists are erased, so the map does not grow as walkers roam.
void CrowdBroadphase::bin(Member& m, const CellRange& to) {
  if (m.range == to) return;
  const CellRange& from = m.range;
  for (int z = from.z0; z <= from.z1; ++z)
    for (int x = from.x0; x <= from.x1; ++x) {
      if (x >= to.x0 && x <= to.x1 && z >= to.z0 && z <= to.z1) continue;
      auto it = cells_.find(cell_key(x, z));
      if (it == cells_.end()) continue;
      auto& list = it->second;
      list.erase(std::find(list.begin(), list.end(), &m));
      if (list.empty()) cells_.erase(it);
    }
  for (int z = to.z0; z <= to.z1; ++z)
    for (int x = to.x0; x <= to.x1; ++x) {
      if (x >= from.x0 && x <= from.x1 && z >= from.z0 && z <= from.z1) continue;
      cells_[cell_key(x, z)].push_back(&m);
    }
  // Assigned last, because `from` refers to this same field and both loops read it.
  m.range = to;
}

// Calls visit once for each member whose fattened bounds meet the box. The visitor must not
// create, destroy or re-bin members, as the lists are being walked.
template <class Visit>
void CrowdBroadphase::for_each_member(const btDbvtVolume& box, Visit&& visit) {
  if (crowd_.empty()) return;
  const CellRange r = cells_of(box);
  const long cells = long(r.x1 - r.x0 + 1) * long(r.z1 - r.z0 + 1);
  // A query of 16 by 16 cells still uses the grid; 17 by 16, or 272 cells, walks the crowd.
  if (cells > kMaxCells || cells <= 0) {
    for (std::size_t i = 0; i < crowd_.size(); ++i)
      if (Intersect(crowd_[i]->node.volume, box)) visit(*crowd_[i]);
    return;
  }
  // When the counter wraps to 0 all marks are cleared, or an old mark could match a new stamp and
  // hide a member. Stamp 0 is never used for a query, since new members start with it.
  if (++stamp_ == 0) {
    for (Member* m : crowd_) m->seen = 0;
    stamp_ = 1;
  }
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x) {
      auto it = cells_.find(cell_key(x, z));
      if (it == cells_.end()) continue;
      for (Member* m : it->second) {
        if (m->seen == stamp_) continue;
        m->seen = stamp_;
        if (Intersect(m->node.volume, box)) visit(*m);
      }
    }
}

void CrowdBroadphase::pair_with_tree(Member& m) {
  struct Collect : btDbvt::ICollide {
    btOverlappingPairCache* cache = nullptr;
    Member* member = nullptr;
    void Process(const btDbvtNode* leaf) override {
      cache->addOverlappingPair(member, static_cast<btBroadphaseProxy*>(leaf->data));
    }
  } collect;
  collect.cache = tree_.getOverlappingPairCache();
  collect.member = &m;
  // The tree keeps its moving and its settled proxies in separate sets, so both are searched.
  for (btDbvt& set : tree_.m_sets) set.collideTV(set.m_root, m.node.volume, collect);
}

void CrowdBroadphase::pair_with_crowd(btBroadphaseProxy* proxy, const btDbvtVolume& volume) {
  btOverlappingPairCache* cache = tree_.getOverlappingPairCache();
  for_each_member(volume, [&](Member& m) { cache->addOverlappingPair(proxy, &m); });
}

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabb_min,
                                                const btVector3& aabb_max, int shape_type,
                                                void* user, int group, int mask,
                                                btDispatcher* dispatcher) {
  if (!(group & kCrowdGroup)) {
    auto* p = static_cast<btDbvtProxy*>(
        tree_.createProxy(aabb_min, aabb_max, shape_type, user, group, mask, dispatcher));
    pair_with_crowd(p, p->leaf->volume);
    return p;
  }
  auto* m = new Member(aabb_min, aabb_max, user, group, mask);
  m->m_uniqueId = ++tree_.m_gid;  // one id space with the tree: pairs are keyed by ids
  m->leaf = &m->node;
  m->node.data = m;
  // Set before bin and pair_with_tree, which both read it. A walker 0.6 m wide at x = 8 gets
  // bounds from 7.5 to 8.5 and so lies in cells 0 and 1.
  m->node.volume = btDbvtVolume::FromMM(aabb_min, aabb_max);
  m->node.volume.Expand(btVector3(kMargin, kMargin, kMargin));
  crowd_.push_back(m);
  bin(*m, cells_of(m->node.volume));
  pair_with_tree(*m);
  return m;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  if (!is_crowd(proxy)) {
    tree_.destroyProxy(proxy, dispatcher);
    return;
  }
  auto* m = static_cast<Member*>(proxy);
  // The pairs go first, while the member and its bounds can still be read; then it leaves its
  // cells and the crowd list, and only then is it deleted.
  tree_.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(m, dispatcher);
  bin(*m, CellRange{});
  crowd_.erase(std::find(crowd_.begin(), crowd_.end(), m));
  delete m;
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabb_min,
                              const btVector3& aabb_max, btDispatcher* dispatcher) {
  if (!is_crowd(proxy)) {
    // The tree keeps a fattened leaf and moves it only when the body leaves
    // it; the crowd is searched only then too.
    auto* p = static_cast<btDbvtProxy*>(proxy);
    const btDbvtNode* leaf = p->leaf;
    // A copy, because the tree may change the leaf's volume in place.
    const btDbvtVolume before = leaf->volume;
    tree_.setAabb(proxy, aabb_min, aabb_max, dispatcher);
    if (p->leaf != leaf || NotEqual(p->leaf->volume, before)) pair_with_crowd(p, p->leaf->volume);
    return;
  }
  auto* m = static_cast<Member*>(proxy);
  m->m_aabbMin = aabb_min;
  m->m_aabbMax = aabb_max;
  const btDbvtVolume tight = btDbvtVolume::FromMM(aabb_min, aabb_max);
  // Still inside the fattened bounds, so cells and partners stand. At 2 m/s and 60 steps a second,
  // the 0.2 m margin lasts about six steps. The exact bounds are stored above in either case.
  if (m->node.volume.Contain(tight)) return;
  m->node.volume = tight;
  m->node.volume.Expand(btVector3(kMargin, kMargin, kMargin));
  bin(*m, cells_of(m->node.volume));
  pair_with_tree(*m);
}

void CrowdBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabb_min,
                              btVector3& aabb_max) const {
  if (!is_crowd(proxy)) {
    tree_.getAabb(proxy, aabb_min, aabb_max);
    return;
  }
  // The exact bounds as last set, without the margin.
  aabb_min = proxy->m_aabbMin;
  aabb_max = proxy->m_aabbMax;
}

void CrowdBroadphase::rayTest(const btVector3& from, const btVector3& to,
                              btBroadphaseRayCallback& callback, const btVector3& aabb_min,
                              const btVector3& aabb_max) {
  tree_.rayTest(from, to, callback, aabb_min, aabb_max);
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  // The box round the whole segment, widened by the swept shape. A diagonal ray 200 m along both x
  // and z covers at least 25 by 25 cells, so it walks the whole crowd.
  const btDbvtVolume box = btDbvtVolume::FromMM(lo + aabb_min, hi + aabb_max);
  for_each_member(box, [&](Member& m) {
    // The same test the tree makes of its leaves.
    const btVector3 bounds[2] = {m.node.volume.Mins() - aabb_max, m.node.volume.Maxs() - aabb_min};
    btScalar t = 1;
    if (btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, t, 0,
                   callback.m_lambda_max))
      callback.process(&m);
  });
}

void CrowdBroadphase::aabbTest(const btVector3& aabb_min, const btVector3& aabb_max,
                               btBroadphaseAabbCallback& callback) {
  tree_.aabbTest(aabb_min, aabb_max, callback);
  // Compares fattened bounds, so a member up to the margin outside the box may be reported.
  for_each_member(btDbvtVolume::FromMM(aabb_min, aabb_max),
                  [&](Member& m) { callback.process(&m); });
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  tree_.calculateOverlappingPairs(dispatcher);
  if (crowd_.empty()) return;
  // Pairs of a crowd member end when the fat bounds part. (The tree tidies
  // only a slice of its pairs each step.)
  btOverlappingPairCache* cache = tree_.getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  // The size is read afresh each round, as removals shrink the array.
  for (int i = 0; i < pairs.size();) {
    auto* a = static_cast<btDbvtProxy*>(pairs[i].m_pProxy0);
    auto* b = static_cast<btDbvtProxy*>(pairs[i].m_pProxy1);
    // Pairs with no crowd member are left to the tree. Reading `leaf` works on either side, since
    // a member's points at its own node.
    if ((is_crowd(a) || is_crowd(b)) && !Intersect(a->leaf->volume, b->leaf->volume)) {
      cache->removeOverlappingPair(a, b, dispatcher);  // the last pair moves into slot i
      continue;
    }
    ++i;
  }
}

// The one cache holds tree and crowd pairs alike, so callers need not know of the split.
btOverlappingPairCache* CrowdBroadphase::getOverlappingPairCache() {
  return tree_.getOverlappingPairCache();
}

const btOverlappingPairCache* CrowdBroadphase::getOverlappingPairCache() const {
  return tree_.getOverlappingPairCache();
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const {
  tree_.getBroadphaseAabb(aabb_min, aabb_max);
  // Widens the tree's bounds by the members' fattened ones.
  for (const Member* m : crowd_) {
    aabb_min.setMin(m->node.volume.Mins());
    aabb_max.setMax(m->node.volume.Maxs());
  }
}

void CrowdBroadphase::resetPool(btDispatcher* dispatcher) {
  tree_.resetPool(dispatcher);
}

void CrowdBroadphase::printStats() {
  tree_.printStats();
}

}  // namespace engine::physics_detail
