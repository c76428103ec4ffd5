/*
 * Writes a recording as lines of text and reads it back with strict checks. The append functions
 * add lines to a string; RecordingReader fetches one line at a time into text_, and Words takes it
 * apart. A caller reads the start first, then the state block if the start says fromState, and
 * then the items until the end line is accepted. Writer and reader spell out the same layout
 * separately, so a change to a line's fields has to be made on both sides. Between calls, line_,
 * last_, version_ and stateUnread_ carry the position and what may come next.
 */
#include "recording/recording.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "recording/key_names.h"
#include "sim/soft_sphere.h"  // latticeProblem

namespace {

// Only the first of these is written; all three are read. Version 4 lacks the grabspring line
// after config, and version 3 also lacks the ball line before the hash.
constexpr char kFirstLine[] = "quivel-studio recording 5";
constexpr char kVersion4Line[] = "quivel-studio recording 4";
constexpr char kVersion3Line[] = "quivel-studio recording 3";

// A float as exact text: "%a", or [-]nan(0xPAYLOAD) for a NaN, whose
// payload "%a" drops. Out of line: a state block calls it 12 times a mass,
// and copies of it inlined in each loop would only grow the page's program.
__attribute__((noinline)) void appendExact(std::string& out, float value) {
  char text[40];
  // The bits 0xffc00001 become -nan(0x400001): the sign comes from bit 31 and the payload from the
  // low 23 bits.
  if (std::isnan(value)) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::snprintf(text, sizeof text, " %snan(0x%x)", bits >> 31 ? "-" : "",
                  unsigned(bits & 0x7fffffu));
  } else {
    std::snprintf(text, sizeof text, " %a", double(value));
  }
  out += text;
}

// A NaN's text as appendExact writes it, into its bits; false for any other
// text, and for a payload of 0, which is infinity's.
bool exactNan(const char* text, float& value) {
  const bool negative = text[0] == '-';
  const char* p = text + (negative ? 1 : 0);
  if (std::strncmp(p, "nan(0x", 6) != 0) {
    return false;
  }
  p += 6;
  // At most six digits keeps strtoul well inside its range, and the strcmp makes the closing
  // bracket the end of the text.
  const std::size_t digits = std::strspn(p, "0123456789abcdef");
  if (digits == 0 || digits > 6 || std::strcmp(p + digits, ")") != 0) {
    return false;
  }
  const unsigned long payload = std::strtoul(p, nullptr, 16);
  // Six digits still reach 0xffffff, and anything above 0x7fffff would spill into the exponent
  // bits.
  if (payload == 0 || payload > 0x7fffffu) {
    return false;
  }
  const std::uint32_t bits = (negative ? 0x80000000u : 0u) | 0x7f800000u | std::uint32_t(payload);
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have, not what it stored: a text of 300
  // characters gives n = 300 with 255 in the buffer. The excess is dropped, and a negative n, an
  // error, appends nothing.
  if (n > 0) {
    out.append(buffer, std::size_t(n) < sizeof buffer ? std::size_t(n) : sizeof buffer - 1);
  }
}

void appendConfig(std::string& out, const SphereConfig& c) {
  // Nine significant digits bring a finite float back exactly. The field order is the one
  // Words::config reads.
  appendf(out, "%d %d %.9g %.9g %.9g %.9g %d %.9g", c.nz, c.nxy, double(c.forceDamp), double(c.ks),
          double(c.kd), double(c.maxLengthFactor), c.stretchedToMaxMode, double(c.drag));
}

// The words of one line, read one at a time. A number must fill its word
// whole: no sign of its own kind, no trailing text, no value past its type.
class Words {
 public:
  // Keeps pointers into the line's own storage, so the string must outlive this object and stay
  // unchanged while it is read.
  explicit Words(const std::string& line) : at_(line.data()), end_(line.data() + line.size()) {}

  bool word(std::string& w) {
    const char* begin = nullptr;
    std::size_t size = 0;
    if (!next(begin, size)) {
      return false;
    }
    w.assign(begin, size);
    return true;
  }
  // Uses up the word even when it does not match, so a caller cannot try a second spelling on the
  // same word.
  bool is(const char* expected) {
    const char* begin = nullptr;
    std::size_t size = 0;
    return next(begin, size) && size == std::strlen(expected) &&
           std::memcmp(begin, expected, size) == 0;
  }
  // An optional minus and 1 to 18 digits: no plus, no spaces, no overflow.
  // In 64 bits wherever it runs: a seed reaches 2^32 - 1, past a 32-bit
  // long (the page's).
  bool integer(long long& value) {
    const char* p = nullptr;
    std::size_t size = 0;
    if (!next(p, size)) {
      return false;
    }
    const bool negative = *p == '-';
    const char* digits = p + (negative ? 1 : 0);
    const std::size_t count = size - (negative ? 1 : 0);
    // Eighteen nines stay below 2^63, so the loop below cannot overflow. A lone minus has a count
    // of 0 and is refused.
    if (count == 0 || count > 18) {
      return false;
    }
    long long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (digits[i] < '0' || digits[i] > '9') {
        return false;
      }
      v = v * 10 + (digits[i] - '0');
    }
    value = negative ? -v : v;
    return true;
  }
  bool integer(long& value) {
    long long v = 0;
    if (!integer(v) || v < LONG_MIN || v > LONG_MAX) {
      return false;
    }
    value = long(v);
    return true;
  }
  bool integer(int& value) {
    long long v = 0;
    // The range is checked before narrowing, so that with a 32-bit int 3000000000 is refused
    // instead of wrapping to a negative number.
    if (!integer(v) || v < INT_MIN || v > INT_MAX) {
      return false;
    }
    value = int(v);
    return true;
  }
  bool flag(bool& value) {
    int v = 0;
    if (!integer(v) || (v != 0 && v != 1)) {
      return false;
    }
    value = v == 1;
    return true;
  }
  // The next word as a C string of `size` characters in `text`; false when
  // there is none, or it does not fit (no number the writers make is that
  // long).
  template <std::size_t N>
  bool word(char (&text)[N], std::size_t& size) {
    const char* p = nullptr;
    if (!next(p, size) || size >= N) {
      return false;
    }
    std::memcpy(text, p, size);
    text[size] = '\0';
    return true;
  }
  // What "%.9g" writes: a decimal number, or (where `nonFinite` allows)
  // nan, inf and their negatives for a value that really held them. A
  // decimal past the float range is no such value and is refused.
  bool real(float& value, bool nonFinite = true) {
    char text[48];
    std::size_t size = 0;
    if (!word(text, size)) {
      return false;
    }
    const char* unsigned_ = text[0] == '-' ? text + 1 : text;
    if (std::strcmp(unsigned_, "nan") == 0 || std::strcmp(unsigned_, "inf") == 0) {
      // value is set even when the word is then refused, so a caller must go by the result alone.
      value = std::strtof(text, nullptr);
      return nonFinite;
    }
    // Keeps out other forms that strtof takes, such as hex floats and the word infinity.
    if (std::strspn(text, "0123456789+-.eE") != size) {
      return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text, &end);
    // 1e39 passes the character test, but strtof makes it infinity, which isfinite refuses.
    return end == text + size && std::isfinite(value);
  }
  // What appendExact writes, read back to its very bits: a hex float that
  // strtof reads whole and without rounding, inf, -inf, or a NaN with its
  // payload.
  bool exact(float& value) {
    char text[40];
    std::size_t size = 0;
    if (!word(text, size)) {
      return false;
    }
    if (exactNan(text, value)) {
      return true;
    }
    const char* unsigned_ = text[0] == '-' ? text + 1 : text;
    if (std::strcmp(unsigned_, "inf") == 0) {
      value = std::strtof(text, nullptr);
      return true;
    }
    if (std::strncmp(unsigned_, "0x", 2) != 0 ||
        std::strspn(unsigned_ + 2, "0123456789abcdef.p+-") !=
            size - std::size_t(unsigned_ + 2 - text)) {
      return false;
    }
    // 0x1.000001p+0 is 1 + 2^-24, one bit too fine for a float: strtof gives 1, strtod keeps the
    // bit, and the comparison refuses the word.
    char* end = nullptr;
    value = std::strtof(text, &end);
    // Whole, and the float is the number itself: strtof rounded nothing.
    return end == text + size && std::isfinite(value) &&
           double(value) == std::strtod(text, nullptr);
  }
  bool hex(std::uint64_t& value) {
    const char* p = nullptr;
    std::size_t size = 0;
    // The word is not terminated, but strspn stops at the space or the string's end after it.
    // Sixteen digits are exactly 64 bits, so the shifts below lose nothing.
    if (!next(p, size) || size > 16 || std::strspn(p, "0123456789abcdefABCDEF") < size) {
      return false;
    }
    value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const char c = p[i];
      // Setting bit 0x20 makes a letter lowercase: 'F' becomes 'f', and 'f' - 'a' + 10 is 15.
      const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value << 4 | std::uint64_t(digit);
    }
    return true;
  }
  bool config(SphereConfig& c) {
    // A failure midway leaves the earlier fields already overwritten.
    return integer(c.nz) && integer(c.nxy) && real(c.forceDamp) && real(c.ks) && real(c.kd) &&
           real(c.maxLengthFactor) && integer(c.stretchedToMaxMode) && real(c.drag);
  }
  // Takes the remaining text with its inner spaces, so done() holds afterwards.
  std::string rest() {
    skipSpaces();
    std::string r(at_, end_);
    at_ = end_;
    return r;
  }
  // Spaces at the end of a line do not count as further text.
  bool done() {
    skipSpaces();
    return at_ == end_;
  }

 private:
  // Only a space separates words; a tab is part of one. A word returned here has at least one
  // character, which integer() relies on when it looks at the first.
  bool next(const char*& begin, std::size_t& size) {
    skipSpaces();
    if (at_ == end_) {
      return false;
    }
    begin = at_;
    while (at_ != end_ && *at_ != ' ') {
      ++at_;
    }
    size = std::size_t(at_ - begin);
    return true;
  }
  void skipSpaces() {
    while (at_ != end_ && *at_ == ' ') {
      ++at_;
    }
  }

  const char* at_;
  const char* end_;
};

// The reason a configuration cannot build a ball, or empty.
std::string buildProblem(const SphereConfig& c, const char* whose) {
  // An empty text from latticeProblem means that the lattice can be built.
  const std::string problem = latticeProblem(c.nz, c.nxy);
  return problem.empty() ? ""
                         : std::string(whose) + " configuration cannot build a ball: " + problem;
}

// "down|up NAME" of a key or button line, after its tick.
bool readEvent(Words& w, bool key, RecordingItem& item) {
  std::string direction, name;
  if (!w.word(direction) || (direction != "down" && direction != "up") || !w.word(name)) {
    return false;
  }
  const bool down = direction == "down";
  item.kind = RecordingItem::Kind::Event;
  if (key) {
    Key k = Key::Other;
    if (!keyFromName(name, k)) {
      return false;
    }
    item.event = keyEvent(k, down);
    return true;
  }
  MouseButton b = MouseButton::Other;
  if (!buttonFromName(name, b)) {
    return false;
  }
  item.event = buttonEvent(b, down);
  return true;
}

// A target's three exact floats; a grab pulls only towards a finite point.
bool readTarget(Words& w, Vector3& target) {
  return w.exact(target.x) && w.exact(target.y) && w.exact(target.z) && std::isfinite(target.x) &&
         std::isfinite(target.y) && std::isfinite(target.z);
}

// The rest of a grabspring, grab, pull or letgo line, after its tick; false
// for another head or a malformed rest.
bool readGrabItem(const std::string& head, Words& w, RecordingItem& item) {
  using Kind = RecordingItem::Kind;
  if (head == "grabspring") {
    item.kind = Kind::GrabSpring;
    return w.exact(item.grabSpring.stiffness) && w.exact(item.grabSpring.damping);
  }
  // The three lines left all begin with a slot, so it is read once here; a grabspring has none and
  // has returned above.
  const bool slotted = w.integer(item.slot) && item.slot >= 0 && item.slot < kMaxGrabs;
  if (head == "grab") {
    item.kind = Kind::Grab;
    // The mass has only its lower bound tested here: the upper one depends on the ball, and
    // playGrabLine tests it.
    return slotted && w.integer(item.mass) && item.mass >= 0 && readTarget(w, item.target);
  }
  if (head == "pull") {
    item.kind = Kind::Pull;
    return slotted && readTarget(w, item.target);
  }
  // What is left is letgo, because next() calls this only for heads that isGrabHead accepts.
  item.kind = Kind::LetGo;
  return slotted;
}

bool isGrabHead(const std::string& head) {
  return head == "grabspring" || head == "grab" || head == "pull" || head == "letgo";
}

}  // namespace

// Stops after the ball line. With fromState the caller must add the pose, the masses, the springs
// and the start hash, in the order readState expects; otherwise only the start hash.
void appendRecordingHead(std::string& out, const RecordingStart& s) {
  out += kFirstLine;
  out += "\nconfig ";
  appendConfig(out, s.config);
  appendf(out, "\ngrabspring %.9g %.9g", double(s.grabSpring.stiffness),
          double(s.grabSpring.damping));
  appendf(out, "\nseed %u\npaused %d\nsteered %d\nvelocity %.9g %.9g %.9g\nroll %d\ncamera", s.seed,
          s.paused ? 1 : 0, s.steeredIndex, double(s.velocity[0]), double(s.velocity[1]),
          double(s.velocity[2]), s.rollMode ? 1 : 0);
  for (float e : s.camera) {
    appendf(out, " %.9g", double(e));
  }
  if (s.fromState) {
    appendf(out, "\nball state %ld %ld\n", s.stateMasses, s.stateSprings);
  } else {
    out += "\nball fresh\n";
  }
}

void appendStatePose(std::string& out, const float elements[16]) {
  out += "pose";
  for (int i = 0; i < 16; ++i) {
    appendExact(out, elements[i]);
  }
  out += '\n';
}

void appendStateMass(std::string& out, long index, const MassState& state) {
  appendf(out, "mass %ld", index);
  for (float v : state.values) {
    appendExact(out, v);
  }
  out += '\n';
}

void appendStateSprings(std::string& out, long first, const std::string& bits) {
  appendf(out, "springs %ld ", first);
  // Added directly, since appendf would cut a long run of flags at its buffer's size.
  out += bits;
  out += '\n';
}

void appendStartHash(std::string& out, std::uint64_t startHash) {
  appendf(out, "hash 0 %016" PRIx64 "\n", startHash);
}

void appendRecordingStart(std::string& out, const RecordingStart& s, std::uint64_t startHash) {
  // A copy with fromState cleared makes the head say "ball fresh", the only form in which the hash
  // may follow at once.
  RecordingStart fresh = s;
  fresh.fromState = false;
  appendRecordingHead(out, fresh);
  appendStartHash(out, startHash);
}

void appendRecordingItem(std::string& out, const RecordingItem& item) {
  using Kind = RecordingItem::Kind;
  switch (item.kind) {
    case Kind::Event: {
      const InputEvent& e = item.event;
      const bool down =
          e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::ButtonDown;
      // The temporary strings behind c_str() live until this whole statement ends, so appendf can
      // still read them.
      appendf(out, "%s %ld %s %s\n", e.isKey() ? "key" : "button", item.tick, down ? "down" : "up",
              e.isKey() ? keyName(e.key).c_str() : buttonName(e.button).c_str());
      break;
    }
    case Kind::Reload:
      appendf(out, "reload %ld ", item.tick);
      appendConfig(out, item.config);
      // The verdict comes last because the reader takes it to the end of the line, spaces
      // included. For an empty verdict, or one of CRs alone, find_last_not_of gives npos, and npos
      // + 1 wraps to 0, so nothing is appended.
      out += ' ';
      // Without CRs at its end: the reader takes a CR before the line end
      // as half of a CRLF, so the verdict would lose one at every reading.
      out.append(item.verdict, 0, item.verdict.find_last_not_of('\r') + 1);
      out += '\n';
      break;
    case Kind::Tick:
      appendf(out, "tick %ld %d %d %016" PRIx64 "\n", item.tick, item.dx, item.dy, item.hash);
      break;
    case Kind::GrabSpring:
      appendf(out, "grabspring %ld", item.tick);
      appendExact(out, item.grabSpring.stiffness);
      appendExact(out, item.grabSpring.damping);
      out += '\n';
      break;
    case Kind::Grab:
    case Kind::Pull:
      // Both lines end in the same three target floats; only a grab names a mass, as a pull moves
      // what its slot already holds.
      if (item.kind == Kind::Grab) {
        appendf(out, "grab %ld %d %d", item.tick, item.slot, item.mass);
      } else {
        appendf(out, "pull %ld %d", item.tick, item.slot);
      }
      appendExact(out, item.target.x);
      appendExact(out, item.target.y);
      appendExact(out, item.target.z);
      out += '\n';
      break;
    case Kind::LetGo:
      appendf(out, "letgo %ld %d\n", item.tick, item.slot);
      break;
  }
}

void appendRecordingEnd(std::string& out, long ticks, long hashes, bool cutShort) {
  // The reader wants ticks to be the last tick's number and hashes to be one more, for the start
  // hash.
  appendf(out, "end %ld %ld%s\n", ticks, hashes, cutShort ? " cut short" : "");
}

Outcome RecordingReader::fail(const std::string& what) const {
  return Outcome::failed("line " + std::to_string(line_) + ": " + what);
}

// One line into text_, in bounded memory: true for a line, false at the end
// of the file, or the reason the line is refused.
Result<bool> RecordingReader::readLine() {
  text_.clear();
  // Counted before reading, so that a failure names the line being read.
  ++line_;
  int c;
  // c is an int so that EOF differs from every byte value. getc_unlocked takes no lock, so no
  // other thread may use the stream meanwhile.
  while ((c = getc_unlocked(in_)) != EOF && c != '\n') {
    // A NUL would end the C strings that the word readers compare, hiding what follows it.
    if (c == '\0') {
      return Result<bool>::failed(
          fail("a NUL byte: this is no text, so no quivel-studio recording"));
    }
    // Tested before the character is added, so a line of exactly kMaxRecordingLine characters
    // passes. A closing CR counts towards the limit.
    if (text_.size() >= kMaxRecordingLine) {
      return Result<bool>::failed(fail("longer than " + std::to_string(kMaxRecordingLine) +
                                       " characters: no quivel-studio recording"));
    }
    text_.push_back(char(c));
  }
  // Three cases end here: a read error, a line without its newline, and a clean end. Even the end
  // line needs its newline, or it counts as truncated.
  if (c == EOF) {
    if (std::ferror(in_)) {
      return Result<bool>::failed(fail(std::string("cannot be read: ") + std::strerror(errno)));
    }
    if (!text_.empty()) {
      return Result<bool>::failed(fail("cut off in the middle: the recording is truncated"));
    }
    return false;
  }
  if (!text_.empty() && text_.back() == '\r') {
    text_.pop_back();  // CRLF
  }
  return true;
}

Outcome RecordingReader::startLine(int index, RecordingStart& s) {
  // grabspring and ball are not in this table, as older versions lack them; readStart reads them
  // in their places.
  static const char* const kHeads[] = {"config",   "seed", "paused", "steered",
                                       "velocity", "roll", "camera"};
  const char* head = kHeads[index];
  Words w(text_);
  if (!w.is(head)) {
    return fail(std::string("expected ") + head);
  }
  bool ok = true;
  long long number = 0;
  switch (index) {
    case 0:
      ok = w.config(s.config);
      break;
    case 1:
      ok = w.integer(number) && number >= 0 && number <= static_cast<long long>(UINT32_MAX);
      s.seed = unsigned(number);
      break;
    case 2:
      ok = w.flag(s.paused);
      break;
    case 3:
      ok = w.integer(s.steeredIndex) && (s.steeredIndex == 0 || s.steeredIndex == 1);
      break;
    case 4:
      // The false refuses nan and inf: unlike the configuration's floats, the velocity and the
      // camera must be finite.
      ok = w.real(s.velocity[0], false) && w.real(s.velocity[1], false) &&
           w.real(s.velocity[2], false);
      break;
    case 5:
      ok = w.flag(s.rollMode);
      break;
    case 6:
    default:
      for (float& e : s.camera) {
        ok = ok && w.real(e, false);
      }
      break;
  }
  if (!ok || !w.done()) {
    return fail(std::string("a malformed ") + head + " line");
  }
  // The lattice is judged only once its line has parsed; the counts that ballLine expects are
  // computed from it.
  const std::string problem = index == 0 ? buildProblem(s.config, "its") : "";
  return problem.empty() ? Outcome() : fail(problem);
}

Outcome RecordingReader::readStart(RecordingStart& start, std::uint64_t& startHash) {
  start = RecordingStart();
  startHash = 0;
  const Result<bool> first = readLine();
  // A failed Result means that the line was refused; a value of false means that the file ended.
  if (!first) {
    return first.outcome();
  }
  if (!first.value()) {
    return fail("an empty file: no quivel-studio recording");
  }
  if (text_ != kFirstLine && text_ != kVersion4Line && text_ != kVersion3Line) {
    return fail("not a quivel-studio recording");
  }
  version_ = text_ == kFirstLine ? 5 : text_ == kVersion4Line ? 4 : 3;
  const char* whole = "its start is complete";
  Outcome read;
  // Each step runs only while read is still a success, so the first failure reaches the return
  // unchanged.
  for (int index = 0; read && index < 7; ++index) {
    read = requireLine(whole);
    if (read) {
      read = startLine(index, start);
    }
    if (read && index == 0 && version_ >= 5) {
      read = requireLine(whole);
      if (read) {
        read = grabSpringLine(start);
      }
    }
  }
  if (read && version_ >= 4) {
    read = requireLine(whole);
    if (read) {
      read = ballLine(start);
    }
  }
  // With a state the start hash comes after the state block, so readState reads it and startHash
  // stays 0 here.
  if (!read || start.fromState) {
    return read;
  }
  read = requireLine(whole);
  return read ? hashLine(startHash) : read;
}

Outcome RecordingReader::requireLine(const char* before) {
  const Result<bool> read = readLine();
  if (!read) {
    return read.outcome();
  }
  // Turns a clean end of file into a failure, for places where another line has to follow.
  return read.value() ? Outcome() : fail(std::string("the recording ends before ") + before);
}

// "ball fresh", or "ball state MASSES SPRINGS" with the counts of the
// configuration's lattice.
Outcome RecordingReader::ballLine(RecordingStart& s) {
  Words w(text_);
  if (!w.is("ball")) {
    return fail("expected ball");
  }
  std::string how;
  if (w.word(how) && how == "fresh" && w.done()) {
    return {};
  }
  // "fresh" with text after it also gets here, and is refused because it is not "state".
  if (how != "state" || !w.integer(s.stateMasses) || !w.integer(s.stateSprings) || !w.done()) {
    return fail("a malformed ball line");
  }
  // For NZ 10 and NXY 8 this gives 2 * 8 * 10 = 160 masses and 160 + 2 * 8 * (30 - 2) = 608
  // springs.
  const long masses = 2L * s.config.nxy * s.config.nz;
  const long springs = masses + 2L * s.config.nxy * (3L * s.config.nz - 2);
  // The counts bound readState's loops, so the file must agree with its own configuration before
  // they are used.
  if (s.stateMasses != masses || s.stateSprings != springs) {
    char what[200];
    std::snprintf(what, sizeof what,
                  "the state holds %ld masses and %ld springs, but its configuration's lattice "
                  "(NZ %d, NXY %d) has %ld and %ld",
                  s.stateMasses, s.stateSprings, s.config.nz, s.config.nxy, masses, springs);
    return fail(what);
  }
  s.fromState = true;
  // Makes next() refuse until readState has read the whole block.
  stateUnread_ = true;
  stateMasses_ = masses;
  stateSprings_ = springs;
  return {};
}

Outcome RecordingReader::grabSpringLine(RecordingStart& s) {
  Words w(text_);
  if (!w.is("grabspring")) {
    return fail("expected grabspring");
  }
  // real() admits nan and inf here, in the decimal form the head is written in; a grabspring item
  // is read with exact() instead.
  if (!w.real(s.grabSpring.stiffness) || !w.real(s.grabSpring.damping) || !w.done()) {
    return fail("a malformed grabspring line");
  }
  return {};
}

Outcome RecordingReader::hashLine(std::uint64_t& startHash) {
  Words w(text_);
  long number = -1;
  if (!w.is("hash") || !w.integer(number) || number != 0 || !w.hex(startHash) || !w.done()) {
    return fail("a malformed hash line (expected hash 0)");
  }
  return {};
}

Outcome RecordingReader::readState(BallStateSink* sink, std::uint64_t& startHash) {
  if (!stateUnread_) {
    return fail("no state block to read here");
  }
  const char* inside = "its state block is complete";
  float pose[16];
  Outcome read = requireLine(inside);
  if (!read) {
    return read;
  }
  Words p(text_);
  bool ok = p.is("pose");
  for (float& e : pose) {
    ok = ok && p.exact(e);
  }
  if (!ok || !p.done()) {
    return fail("a malformed pose line (the state block starts with the pose)");
  }
  // sink may be null: the block is then checked just the same and nothing is delivered. Otherwise
  // the sink gets each part as soon as its line has passed, so after a later failure it has
  // received only part of the ball.
  if (sink != nullptr) {
    sink->pose(pose);
  }
  for (long i = 0; read && i < stateMasses_; ++i) {
    read = requireLine(inside);
    if (read) {
      read = massLine(i, sink);
    }
  }
  // springsLine moves first on by the flags it read. An accepted line has at least one, so the
  // loop ends.
  for (long first = 0; read && first < stateSprings_;) {
    read = requireLine(inside);
    if (read) {
      read = springsLine(first, sink);
    }
  }
  if (!read) {
    return read;
  }
  // Cleared only after the last spring; a failure inside the block leaves next() refusing.
  stateUnread_ = false;
  read = requireLine("its start is complete");
  return read ? hashLine(startHash) : read;
}

Outcome RecordingReader::massLine(long index, BallStateSink* sink) {
  Words w(text_);
  long at = -1;
  MassState state;
  // Requiring the very next index means that no mass can be skipped, repeated or out of order.
  bool ok = w.is("mass") && w.integer(at) && at == index;
  for (float& v : state.values) {
    ok = ok && w.exact(v);
  }
  if (!ok || !w.done()) {
    char what[100];
    std::snprintf(what, sizeof what,
                  "a malformed or misplaced mass line (expected mass %ld and 12 exact floats)",
                  index);
    return fail(what);
  }
  if (sink != nullptr) {
    sink->mass(index, state);
  }
  return {};
}

// "springs FIRST BITS", FIRST the next spring; advances `first` past it.
Outcome RecordingReader::springsLine(long& first, BallStateSink* sink) {
  Words w(text_);
  long at = -1;
  std::string bits;
  // The whole line is checked before the sink sees a flag of it. With 608 springs and first at
  // 600, more than 8 flags are refused, so first cannot pass the total.
  const bool ok = w.is("springs") && w.integer(at) && at == first && w.word(bits) && w.done() &&
                  long(bits.size()) <= kSpringsPerLine &&
                  long(bits.size()) <= stateSprings_ - first &&
                  bits.find_first_not_of("01") == std::string::npos;
  if (!ok) {
    char what[100];
    std::snprintf(what, sizeof what,
                  "a malformed or misplaced springs line (expected springs %ld and at most %ld "
                  "flags)",
                  first, kSpringsPerLine);
    return fail(what);
  }
  for (char b : bits) {
    if (sink != nullptr) {
      sink->overStretched(first, b == '1');
    }
    ++first;
  }
  return {};
}

// "end TICKS HASHES [cut short]", and nothing after it; ended() once it is
// well formed and last.
Outcome RecordingReader::endLine() {
  Words w(text_);
  long ticks = -1, hashes = -1;
  // Steps over the head, which next() has already matched on a Words of its own.
  w.is("end");
  if (!w.integer(ticks) || !w.integer(hashes)) {
    return fail("a malformed end line");
  }
  if (!w.done()) {
    cutShort_ = w.is("cut") && w.is("short") && w.done();
    if (!cutShort_) {
      return fail("a malformed end line");
    }
  }
  if (ticks != last_) {
    return fail("the end line names tick " + std::to_string(ticks) + ", but the last is " +
                std::to_string(last_));
  }
  // With 3 as the last tick the line must say 3 and 4: the start hash is counted too.
  if (hashes != last_ + 1) {
    return fail("incomplete: the end line counts " + std::to_string(hashes) +
                " hashes, but the file holds " + std::to_string(last_ + 1));
  }
  // Done last because it moves line_ on, and the failures above must name the end line itself.
  const Result<bool> after = readLine();
  if (!after) {
    return after.outcome();
  }
  if (after.value()) {
    return fail("text after the end line");
  }
  ended_ = true;
  return {};
}

Outcome RecordingReader::next(RecordingItem& item) {
  if (stateUnread_) {
    return fail("the state block must be read before the items");
  }
  const Result<bool> read = readLine();
  if (!read) {
    return read.outcome();
  }
  if (!read.value()) {
    return fail("the recording ends without its end line: it is truncated");
  }
  Words w(text_);
  std::string head;
  if (!w.word(head)) {
    return fail("an empty line");
  }
  // An accepted end line returns success with item untouched, so the caller must ask ended()
  // before using the item.
  if (head == "end") {
    return endLine();
  }
  item = RecordingItem();
  // Items carry the number of the tick still to come: after "tick 4", each line must say 5, up to
  // and including "tick 5".
  bool ok = w.integer(item.tick) && item.tick == last_ + 1;
  if (head == "key" || head == "button") {
    ok = ok && readEvent(w, head == "key", item);
  } else if (head == "reload") {
    item.kind = RecordingItem::Kind::Reload;
    ok = ok && w.config(item.config);
    item.verdict = w.rest();
    // Judged only when the line has parsed so far, since a failed config() may leave fields
    // unread.
    const std::string problem = ok ? buildProblem(item.config, "the reloaded") : "";
    if (!problem.empty()) {
      return fail(problem);
    }
  } else if (head == "tick") {
    item.kind = RecordingItem::Kind::Tick;
    ok = ok && w.integer(item.dx) && w.integer(item.dy) && w.hex(item.hash);
  } else if (isGrabHead(head)) {
    ok = ok && readGrabItem(head, w, item);
  } else {
    return fail("an unknown line");
  }
  if (!ok || !w.done()) {
    return fail("a malformed or misplaced " + head + " line");
  }
  // Only a tick line moves last_ on, so several events, reloads and grab lines can share one tick
  // number.
  if (item.kind == RecordingItem::Kind::Tick) {
    last_ = item.tick;
  }
  return {};
}
