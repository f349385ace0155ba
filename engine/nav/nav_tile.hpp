#pragma once
// The navigation tile cache's file format, and the proof that a file is a
// sound tile before Detour is given it. Detour trusts every count and index
// in a tile's data: one damaged count is enough to crash dtNavMesh::addTile,
// and a damaged cache would crash every start. So a cached tile carries a
// checksum of the whole tile, and its counts, indices and links are checked
// against its size and against each other as well.
//
// File: magic "KBNT", format version, tile size, FNV-1a 64 of the tile,
// then Detour's tile data (dtCreateNavMeshData's layout).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::nav_tile {

inline constexpr std::uint32_t kMagic = 0x544E424Bu;  // "KBNT"
inline constexpr std::uint32_t kVersion = 2;          // 2: with the tile's checksum
inline constexpr std::size_t kHeaderBytes = 4 + 4 + 4 + 4 + 8;
// Far above any tile of a city (a few kB each): a larger size is damage.
inline constexpr std::size_t kMaxTileBytes = 16u << 20;

// Where the tile must go and how much the mesh can address.
struct Expect {
  int tx = 0, tz = 0;
  int max_polys = 1 << 16;
};

std::uint64_t checksum(const unsigned char* data, std::size_t size);

// The cache file for a tile as dtCreateNavMeshData made it.
std::vector<unsigned char> encode(const unsigned char* tile, std::size_t size);

// Why the tile data is not one Detour can use safely at `where`; empty when
// it is sound. Only the tiles this game builds pass: ground polygons, no
// off-mesh links.
std::string check_tile_data(const unsigned char* tile, std::size_t size, const Expect& where);

// Why a cache file's bytes are not a sound tile, or empty. On success
// `tile` and `tile_size` locate the tile data inside `file`.
std::string check_file(const unsigned char* file, std::size_t size, const Expect& where,
                       const unsigned char** tile = nullptr, std::size_t* tile_size = nullptr);

}  // namespace engine::nav_tile
