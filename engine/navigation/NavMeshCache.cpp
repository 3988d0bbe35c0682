/*
 * Stores a built navigation mesh in a binary file named after its input hash, and reads it back.
 * Save collects the grid and the tile blobs in one memory buffer, ends it with a checksum and
 * renames the finished file into place. Load reads the same fields in the same order, so a layout
 * change must be made on both sides together with a new kFormatVersion. The build settings and
 * input triangles are not stored, and Load leaves those members of the mesh untouched.
 */
#include "engine/navigation/NavMeshCache.h"

#include <DetourNavMesh.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/navigation/NavMeshData.h"

namespace engine {

namespace {
constexpr char kMagic[8] = {'S', 'K', 'Y', 'N', 'A', 'V', 'M', 'S'};
constexpr uint32_t kFormatVersion = 1;

// 64-bit FNV-1a: each byte is xored in before the multiply, so the order of the bytes counts as
// well as their values.
uint64_t Checksum(const unsigned char* p, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

class Writer {
 public:
  std::vector<unsigned char> buf;
  template <class T>
  void Put(const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    buf.insert(buf.end(), p, p + sizeof(T));
  }
  void PutBytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + n);
  }
};

// Keeps pos_ <= n_, so n_ - pos_ cannot wrap around; a read that does not fit returns false and
// leaves the position where it was.
class Reader {
 public:
  Reader(const unsigned char* p, size_t n) : p_(p), n_(n) {}
  template <class T>
  bool Get(T& v) {
    if (n_ - pos_ < sizeof(T)) return false;
    std::memcpy(&v, p_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool GetBytes(std::vector<unsigned char>& out, size_t n) {
    if (n_ - pos_ < n) return false;
    out.assign(p_ + pos_, p_ + pos_ + n);
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
};
}  // namespace

std::string NavMeshCache::Directory() {
  namespace fs = std::filesystem;
  // A variable that is set but empty counts as unset and falls through to the next one.
  if (const char* dir = std::getenv("SKYREACH_CACHE_DIR"); dir && *dir) return (fs::path(dir) / "navmesh").string();
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "skyreach" / "navmesh").string();
  if (const char* home = std::getenv("HOME"); home && *home) return (fs::path(home) / ".cache" / "skyreach" / "navmesh").string();
  // No home to put a cache in (the same rule as the user data folder): nothing is cached, rather
  // than a folder in whatever the working directory happens to be.
  return {};
}

std::string NavMeshCache::PathFor(uint64_t inputHash) {
  const std::string dir = Directory();
  if (dir.empty()) return {};
  // 16 hex digits, the 8 characters of the suffix and the terminator take 25 of the 32 bytes.
  char name[32];
  std::snprintf(name, sizeof(name), "%016llx.navmesh", static_cast<unsigned long long>(inputHash));
  return (std::filesystem::path(dir) / name).string();
}

// The hash written is data.inputHash, so it must be set before the call. The fixed fields take 52
// bytes and each tile 12 plus its data: one tile of 100 bytes gives 52 + 12 + 100 + 8 = 172 bytes.
bool NavMeshCache::Save(const NavMeshData& data, const std::string& path) {
  namespace fs = std::filesystem;
  Writer w;
  w.PutBytes(kMagic, sizeof(kMagic));
  w.Put(kFormatVersion);
  w.Put(static_cast<uint32_t>(DT_NAVMESH_VERSION));
  w.Put(data.inputHash);
  w.PutBytes(data.origin(), 3 * sizeof(float));
  w.Put(data.tileWorldSize());
  w.Put(static_cast<int32_t>(data.tilesX()));
  w.Put(static_cast<int32_t>(data.tilesZ()));
  w.Put(static_cast<uint32_t>(data.tiles.size()));
  for (const NavMeshTileBlob& t : data.tiles) {
    w.Put(static_cast<int32_t>(t.x));
    w.Put(static_cast<int32_t>(t.z));
    w.Put(static_cast<uint32_t>(t.bytes.size()));
    w.PutBytes(t.bytes.data(), t.bytes.size());
  }
  w.Put(Checksum(w.buf.data(), w.buf.size()));

  std::error_code ec;
  // The error code is not looked at here: without the folder the temporary file cannot be opened,
  // and the check after the write reports that.
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(w.buf.data()), static_cast<std::streamsize>(w.buf.size()));
    if (!out) {
      Log::Warning("navmesh cache: could not write " + temp + "; the mesh is not cached");
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    Log::Warning("navmesh cache: could not move " + temp + " to " + path + " (" + ec.message() + ")");
    // Comes after the warning because it overwrites ec, whose message the warning prints.
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool NavMeshCache::Load(const std::string& path, uint64_t expectedHash, NavMeshData& data, std::string& why) {
  why.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> buf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test comes first: it keeps the memcmp inside the buffer and the subtractions of the
  // checksum size below from wrapping.
  if (buf.size() < sizeof(kMagic) + sizeof(uint64_t) || std::memcmp(buf.data(), kMagic, sizeof(kMagic)) != 0) {
    why = "not a navmesh cache file";
    return false;
  }
  uint64_t stored = 0;
  std::memcpy(&stored, buf.data() + buf.size() - sizeof(uint64_t), sizeof(uint64_t));
  if (stored != Checksum(buf.data(), buf.size() - sizeof(uint64_t))) {
    why = "checksum mismatch (truncated or damaged)";
    return false;
  }
  // The reader covers only what lies between the magic and the checksum, so a tile size can never
  // reach into the checksum.
  Reader r(buf.data() + sizeof(kMagic), buf.size() - sizeof(kMagic) - sizeof(uint64_t));
  uint32_t version = 0, detourVersion = 0, tileCount = 0;
  uint64_t hash = 0;
  float origin[3], tileSide = 0;
  int32_t tilesX = 0, tilesZ = 0;
  if (!r.Get(version) || version != kFormatVersion) {
    why = "format version " + std::to_string(version) + " (expected " + std::to_string(kFormatVersion) + ")";
    return false;
  }
  if (!r.Get(detourVersion) || detourVersion != static_cast<uint32_t>(DT_NAVMESH_VERSION)) {
    why = "made by another Detour data version";
    return false;
  }
  if (!r.Get(hash) || hash != expectedHash) {
    why = "made from another input";
    return false;
  }
  bool ok = r.Get(origin[0]) && r.Get(origin[1]) && r.Get(origin[2]) && r.Get(tileSide) && r.Get(tilesX) &&
            r.Get(tilesZ) && r.Get(tileCount);
  // Written as !(tileSide > 0) so that NaN is refused too. The 4096 limits keep tilesX * tilesZ at
  // 16777216 or less, which fits an int, and the tile count is bounded before the vector is sized
  // from it.
  if (!ok || !(tileSide > 0) || tilesX <= 0 || tilesZ <= 0 || tilesX > 4096 || tilesZ > 4096 ||
      tileCount > static_cast<uint32_t>(tilesX * tilesZ)) {
    why = "bad tile grid";
    return false;
  }
  std::vector<NavMeshTileBlob> tiles(tileCount);
  for (NavMeshTileBlob& t : tiles) {
    int32_t x = 0, z = 0;
    uint32_t size = 0;
    if (!r.Get(x) || !r.Get(z) || !r.Get(size) || x < 0 || z < 0 || x >= tilesX || z >= tilesZ ||
        !r.GetBytes(t.bytes, size)) {
      why = "bad tile record";
      return false;
    }
    t.x = x;
    t.z = z;
  }
  // Has to precede SetTile, which needs the mesh that Init creates. From here on a failure leaves
  // data partly filled, so the caller must not use it after false.
  if (!data.Init(origin, tileSide, tilesX, tilesZ)) {
    why = "tile grid does not fit";
    return false;
  }
  for (const NavMeshTileBlob& t : tiles)
    if (!data.SetTile(t.x, t.z, t.bytes)) {
      why = "a tile was refused by Detour";
      return false;
    }
  // SetTile has copied the bytes into the mesh, so the blobs can be moved out now.
  data.tiles = std::move(tiles);
  data.inputHash = hash;
  return true;
}

}  // namespace engine
