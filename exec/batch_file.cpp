/*
 * Writes the pieces batch files share and decides whether a label or path may become a file.
 * Failed writes are collected in p.exec.writeFailed, which the caller clears before writing and
 * tests after closing, as ExportItem does. There both name checks also come before the create,
 * because creating would already empty an existing file.
 */
#include "exec/batch_file.h"

#include <strings.h>

#include <cstring>

#include "core/program.h"
#include "platform/dos.h"
#include "platform/sjis.h"

namespace qk {

void BatchWrite(Program& p, uint16_t handle, const void* data, int len) {
  if (len <= 0) return;
  int32_t n = DosWrite(p.m, handle, data, static_cast<uint32_t>(len));
  // The flag is only set here, so a later good write cannot hide an earlier short one.
  if (n != len) p.exec.writeFailed = true;
}

void WriteSetLibLine(Program& p, uint16_t handle) {
  int len = p.paths.libPathLen;
  if (len < 0) len = 0;
  if (len > kPathBuf - 1) len = kPathBuf - 1;
  BatchWrite(p, handle, kSetLib, kSetLibLen);
  BatchWrite(p, handle, p.paths.libPath, len);
  BatchWrite(p, handle, kCrLf, 2);
}

namespace {

bool SameUpper(const char* a, int len, const char* b) {
  if (static_cast<int>(std::strlen(b)) != len) return false;
  for (int i = 0; i < len; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

LabelFault LabelFileNameFault(const char* name) {
  // Thirteen bytes suffice to tell a name of twelve, the longest allowed, from a longer one.
  int len = static_cast<int>(strnlen(name, 13));
  if (len == 0) return LabelFault::Empty;
  if (len > 12) return LabelFault::TooLong;
  bool onlyDots = true;
  int base = len;  // the part before the first '.', which DOS matches against its devices
  for (int i = 0; i < len; ++i) {
    char c = name[i];
    // The second byte of a two-byte character may be 5Ch; it names a
    // character there, not a folder.
    if (IsSjisLead(static_cast<uint8_t>(c)) && i + 1 < len) {
      onlyDots = false;
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') return LabelFault::Separator;
    if (c != '.') onlyDots = false;
    if (c == '.' && base == len) base = i;
  }
  if (onlyDots) return LabelFault::OnlyDots;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  // Only the part before the first dot counts: "con.txt" matches CON, "CONFIG" does not.
  for (const char* d : kDevices)
    if (SameUpper(name, base, d)) return LabelFault::Device;
  if (base == 4 && (SameUpper(name, 3, "COM") || SameUpper(name, 3, "LPT")) && name[3] >= '1' && name[3] <= '9')
    return LabelFault::Device;
  return LabelFault::None;
}

bool LabelIsFileName(const char* name) { return LabelFileNameFault(name) == LabelFault::None; }

namespace {

bool SameFile(const Dos& d, const char* a, const char* b) {
  if (a[0] == 0 || b[0] == 0) return false;
  if (strcasecmp(a, b) == 0) return true;
  // Different spellings may still name one file, so both are resolved to host paths and compared.
  // A path that cannot be resolved counts as different.
  if (!DosPathsMayMeet(a, b)) return false;
  char ha[kHostPath], hb[kHostPath];
  return ResolveDosPath(d, a, ha, sizeof ha) && ResolveDosPath(d, b, hb, sizeof hb) && std::strcmp(ha, hb) == 0;
}

}  // namespace

bool NamesProtectedFile(Program& p, const char* path) {
  return SameFile(p.m.dos, path, p.paths.launcherPath) || (p.paths.libPathLen > 0 && SameFile(p.m.dos, path, p.paths.libPath));
}

}  // namespace qk
