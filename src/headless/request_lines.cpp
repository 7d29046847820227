#include "headless/request_lines.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

#include "bridge/bridge.h"
#include "commands/dispatcher.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/numbers.h"
#include "core/utf8.h"
#include "headless/headless_shell.h"
#include "headless/stdout_lines.h"

namespace zuvan {

namespace {

// A number id that its written form would not give back (one of 300 digits, say, written as
// 1e+300) is answered as null, as an unreadable id is: no caller could match the answer.
void answer(const json::Value& id, const Answer& a) {
  static const json::Value none;
  const bool exact = id.kind() != json::Kind::Float || id.exact();
  write_stdout_line(bridge::answer_json(a, exact ? &id : &none));
}

// The requests taken and not yet answered. The reader takes no further line while
// kRequestsInFlight are waiting, so that requests sent together queue in the input, not in
// memory; with a reader that stops reading the answers, the input stops being read too.
class InFlight {
 public:
  void enter() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return count_ < kRequestsInFlight; });
    ++count_;
  }
  void leave() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    room_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t count_ = 0;
};

InFlight& in_flight() {
  static auto* requests = new InFlight();  // never destroyed: answers may come at exit
  return *requests;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// The code unit of a "\uXXXX" escape at the start of `text`, or none.
std::optional<char32_t> escaped_unit(std::string_view text) {
  if (text.size() < 6 || text[0] != '\\' || text[1] != 'u') return std::nullopt;
  const auto unit = numbers::parse_hex(text.substr(2, 4));
  if (!unit || *unit > 0xFFFF) return std::nullopt;
  return static_cast<char32_t>(*unit);
}

// The line with its text that is not UTF-8 made valid: bytes that are not UTF-8, and escapes of
// lone surrogates ("\udc80", as a program that keeps an undecodable file name writes it),
// become U+FFFD. A backslash stands only inside a string of a line that parses, so every
// escape is found by walking the line once.
std::string with_valid_text(std::string_view line) {
  const std::string valid = utf8::to_valid(line);
  std::string out;
  out.reserve(valid.size());
  std::string_view rest = valid;
  while (!rest.empty()) {
    if (rest[0] != '\\' || rest.size() < 2) {
      out += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    const auto unit = escaped_unit(rest);
    if (!unit || !is_surrogate(*unit)) {
      out.append(rest.substr(0, 2));  // the escape's two characters; what follows is plain
      rest.remove_prefix(2);
      continue;
    }
    const auto low = *unit <= 0xDBFF ? escaped_unit(rest.substr(6)) : std::nullopt;
    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
      out.append(rest.substr(0, 12));  // a pair: one character
      rest.remove_prefix(12);
      continue;
    }
    out.append(kReplacement);
    rest.remove_prefix(6);
  }
  return out;
}

// The id of a line that is refused (for text that is not UTF-8, a file name, say, or for a
// fault further on): the line is read again with that text replaced, as far as it can be read,
// and its id is taken from the members read whole by then, unless the replacement touched it.
json::Value id_of_refused_line(std::string_view line) {
  for (auto& [key, value] : json::members_read(with_valid_text(line), kMaxRequestValues)) {
    if (key != "id") continue;
    if (json::to_json(value).find(kReplacement) != std::string::npos) return json::Value();
    return std::move(value);
  }
  return json::Value();
}

// Reads one line of `in` into `line` without its line feed, at most kMaxRequestLine bytes of
// it: the rest of a longer one is read and dropped, and `cut` tells. False at the end of the
// input.
bool read_line(std::istream& in, std::string& line, bool& cut) {
  // The room of a long line is given back, not kept for the rest of the run.
  constexpr std::size_t kKeptRoom = 64 << 10;
  if (line.capacity() > kKeptRoom) line = std::string();
  line.clear();
  cut = false;
  std::streambuf* buffer = in.rdbuf();
  bool any = false;
  while (true) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (line.size() < kMaxRequestLine) {
      line.push_back(static_cast<char>(c));
    } else {
      cut = true;
    }
  }
}

}  // namespace

void answer_request_line(std::string_view line, const std::shared_ptr<HeadlessApp>& app) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  auto request = json::parse(line, kMaxRequestValues);
  if (!request || request->kind() != json::Kind::Object) {
    answer(request ? json::Value() : id_of_refused_line(line),
           error("a request is one JSON object: " +
                 (request ? std::string("not an object") : request.error())));
    return;
  }
  const json::Value* id = request->find("id");
  const json::Value id_value = id != nullptr ? *id : json::Value();
  auto call = bridge::read_call(*request);
  if (!call) {
    answer(id_value, error("a request needs \"cmd\", the command's name"));
    return;
  }
  // No shell built-ins here: their names reach the dispatcher, which does not know them.
  static const bridge::Router router(dispatch_command);
  in_flight().enter();
  router.route(std::move(*call), app, [id_value](Answer a) {
    answer(id_value, a);
    in_flight().leave();
  });
}

void answer_request_lines(std::istream& in, const std::shared_ptr<HeadlessApp>& app) {
  std::string line;
  bool cut = false;
  while (read_line(in, line, cut)) {
    if (cut) {
      answer(id_of_refused_line(line),
             error("a request is one JSON object: the line is longer than " +
                   numbers::integer(std::uint64_t{kMaxRequestLine >> 20}) + " MiB"));
      continue;
    }
    answer_request_line(line, app);
  }
}

}  // namespace zuvan
