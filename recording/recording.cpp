#include "recording/recording.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "recording/key_names.h"

namespace {

constexpr char kFirstLine[] = "quivel-studio recording 2";

void writeConfig(std::FILE* out, const SphereConfig& c) {
  std::fprintf(out, "%d %d %.9g %.9g %.9g %.9g %d %.9g", c.nz, c.nxy, double(c.forceDamp),
               double(c.ks), double(c.kd), double(c.maxLengthFactor), c.stretchedToMaxMode,
               double(c.drag));
}

// The words of one line, read one at a time; every number must fill its
// word completely.
class Words {
 public:
  explicit Words(const std::string& line) : line_(line) {}

  bool word(std::string& w) {
    skipSpaces();
    if (at_ >= line_.size()) {
      return false;
    }
    const std::size_t end = line_.find(' ', at_);
    w = line_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
    at_ = end == std::string::npos ? line_.size() : end;
    return true;
  }
  bool integer(long& value) {
    std::string w;
    if (!word(w)) {
      return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtol(w.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
  }
  bool integer(int& value) {
    long v = 0;
    if (!integer(v) || v < INT32_MIN || v > INT32_MAX) {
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
  bool real(float& value) {
    std::string w;
    if (!word(w)) {
      return false;
    }
    char* end = nullptr;
    value = std::strtof(w.c_str(), &end);
    return !w.empty() && *end == '\0';
  }
  bool hex(std::uint64_t& value) {
    std::string w;
    if (!word(w) || w.empty() || w.size() > 16) {
      return false;
    }
    char* end = nullptr;
    value = std::strtoull(w.c_str(), &end, 16);
    return *end == '\0';
  }
  bool config(SphereConfig& c) {
    return integer(c.nz) && integer(c.nxy) && real(c.forceDamp) && real(c.ks) && real(c.kd) &&
           real(c.maxLengthFactor) && integer(c.stretchedToMaxMode) && real(c.drag);
  }
  std::string rest() {
    skipSpaces();
    std::string r = line_.substr(at_);
    at_ = line_.size();
    return r;
  }
  bool done() {
    skipSpaces();
    return at_ >= line_.size();
  }

 private:
  void skipSpaces() {
    while (at_ < line_.size() && line_[at_] == ' ') {
      ++at_;
    }
  }

  const std::string& line_;
  std::size_t at_ = 0;
};

bool readLine(std::FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') {
    line.push_back(char(c));
  }
  return c != EOF || !line.empty();
}

}  // namespace

void writeRecordingStart(std::FILE* out, const RecordingStart& s, std::uint64_t startHash) {
  std::fprintf(out, "%s\nconfig ", kFirstLine);
  writeConfig(out, s.config);
  std::fprintf(out, "\nseed %u\npaused %d\nsteered %d\nvelocity %.9g %.9g %.9g\nroll %d\ncamera",
               s.seed, s.paused ? 1 : 0, s.steeredIndex, double(s.velocity[0]),
               double(s.velocity[1]), double(s.velocity[2]), s.rollMode ? 1 : 0);
  for (float e : s.camera) {
    std::fprintf(out, " %.9g", double(e));
  }
  std::fprintf(out, "\nhash 0 %016" PRIx64 "\n", startHash);
}

void writeRecordingItem(std::FILE* out, const RecordingItem& item) {
  using Kind = RecordingItem::Kind;
  switch (item.kind) {
    case Kind::Event: {
      const InputEvent& e = item.event;
      const bool down =
          e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::ButtonDown;
      std::fprintf(out, "%s %ld %s %s\n", e.isKey() ? "key" : "button", item.tick,
                   down ? "down" : "up",
                   e.isKey() ? keyName(e.key).c_str() : buttonName(e.button).c_str());
      break;
    }
    case Kind::Reload:
      std::fprintf(out, "reload %ld ", item.tick);
      writeConfig(out, item.config);
      std::fprintf(out, " %s\n", item.verdict.c_str());
      break;
    case Kind::Tick:
      std::fprintf(out, "tick %ld %d %d\n", item.tick, item.dx, item.dy);
      break;
    case Kind::Hash:
      std::fprintf(out, "hash %ld %016" PRIx64 "\n", item.tick, item.hash);
      break;
  }
}

void writeRecordingEnd(std::FILE* out, long ticks) {
  std::fprintf(out, "end %ld\n", ticks);
}

bool parseRecording(std::FILE* in, Recording& recording, std::string& error) {
  using Kind = RecordingItem::Kind;
  recording = Recording();
  RecordingStart& s = recording.start;
  std::string line;
  long number = 0;
  auto fail = [&](const char* what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  // The start, line by line in its fixed order.
  const char* const startWords[] = {"",         "config", "seed",   "paused", "steered",
                                    "velocity", "roll",   "camera", "hash"};
  for (const char* expected : startWords) {
    ++number;
    if (!readLine(in, line)) {
      return fail("the recording ends before its start is complete");
    }
    if (number == 1) {
      if (line != kFirstLine) {
        return fail("not a quivel-studio recording");
      }
      continue;
    }
    Words w(line);
    std::string head;
    if (!w.word(head) || head != expected) {
      error = "line " + std::to_string(number) + ": expected " + expected;
      return false;
    }
    bool ok = true;
    if (head == "config") {
      ok = w.config(s.config);
    } else if (head == "seed") {
      long seed = 0;
      ok = w.integer(seed) && seed >= 0 && seed <= long(UINT32_MAX);
      s.seed = unsigned(seed);
    } else if (head == "paused") {
      ok = w.flag(s.paused);
    } else if (head == "steered") {
      ok = w.integer(s.steeredIndex) && (s.steeredIndex == 0 || s.steeredIndex == 1);
    } else if (head == "velocity") {
      ok = w.real(s.velocity[0]) && w.real(s.velocity[1]) && w.real(s.velocity[2]);
    } else if (head == "roll") {
      ok = w.flag(s.rollMode);
    } else if (head == "camera") {
      for (float& e : s.camera) {
        ok = ok && w.real(e);
      }
    } else if (head == "hash") {
      long tick = -1;
      ok = w.integer(tick) && tick == 0 && w.hex(recording.startHash);
    }
    if (!ok || !w.done()) {
      error = "line " + std::to_string(number) + ": a malformed " + head + " line";
      return false;
    }
  }

  // The ticks, in order, up to the end line.
  long last = 0;  // the last tick that ran
  for (;;) {
    ++number;
    if (!readLine(in, line)) {
      return fail("the recording has no end line");
    }
    Words w(line);
    std::string head;
    if (!w.word(head)) {
      return fail("an empty line");
    }
    RecordingItem item;
    bool ok = w.integer(item.tick);
    if (head == "end") {
      if (!ok || !w.done() || item.tick != last) {
        return fail("the end line does not name the last tick");
      }
      recording.ticks = last;
      break;
    }
    if (head == "key" || head == "button") {
      std::string direction, name;
      ok = ok && w.word(direction) && (direction == "down" || direction == "up") && w.word(name);
      const bool down = direction == "down";
      item.kind = Kind::Event;
      if (head == "key") {
        Key key = Key::Other;
        ok = ok && keyFromName(name, key);
        item.event = keyEvent(key, down);
      } else {
        MouseButton button = MouseButton::Other;
        ok = ok && buttonFromName(name, button);
        item.event = buttonEvent(button, down);
      }
      ok = ok && item.tick == last + 1;
    } else if (head == "reload") {
      item.kind = Kind::Reload;
      ok = ok && item.tick == last + 1 && w.config(item.config);
      item.verdict = w.rest();
    } else if (head == "tick") {
      item.kind = Kind::Tick;
      ok = ok && item.tick == last + 1 && w.integer(item.dx) && w.integer(item.dy);
      if (ok) {
        last = item.tick;
      }
    } else if (head == "hash") {
      item.kind = Kind::Hash;
      ok = ok && item.tick == last && w.hex(item.hash);
    } else {
      return fail("an unknown line");
    }
    if (!ok || !w.done()) {
      error = "line " + std::to_string(number) + ": a malformed or misplaced " + head + " line";
      return false;
    }
    recording.items.push_back(item);
  }
  ++number;
  if (readLine(in, line)) {
    return fail("text after the end line");
  }
  return true;
}
