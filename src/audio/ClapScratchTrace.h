// scratch trace, not committed
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
namespace cltrace {
// One record per Half call, kept in the static vector G() returns; ev gathers what Ev adds while
// the record is the newest.
struct THalfRec { int64_t t; char st; int settling; double strength, thr; std::string ev; };
inline std::vector<THalfRec>& G() { static std::vector<THalfRec> g; return g; }
inline void Half(int64_t t, char st, int settling, double s, double thr) { G().push_back({t, st, settling, s, thr, {}}); }
inline void Ev(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
}
#include <cstdarg>
inline void cltrace::Ev(const char* fmt, ...) {
  char b[400];
  va_list a; va_start(a, fmt); std::vsnprintf(b, sizeof b, fmt, a); va_end(a);
  // Text formatted before any record exists is dropped; each piece, cut to 399 characters, ends
  // with "; ".
  if (G().empty()) return;
  G().back().ev += b; G().back().ev += "; ";
}
#include <cstdlib>
namespace cltrace {
// Reads the environment variable KNOB_<name> as a number (KNOB_x=0.5 gives 0.5); when it is unset,
// def.
inline double Knob(const char* name, double def) { const char* v = std::getenv((std::string("KNOB_") + name).c_str()); return v ? std::atof(v) : def; }
}
