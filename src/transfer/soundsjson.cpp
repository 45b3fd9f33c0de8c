#include "transfer/soundsjson.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/diskio.h"
#include "platform/exceptions.h"

namespace {

using Json = nlohmann::ordered_json;

// How far the parser has read: the line of the next character, and the line of the last
// character read that was not white space. The parser calls back right after the last
// character of a key, a string or a literal; after a number it has read one more, which
// is white space or a ',', ']' or '}' on the same line. So LastLine is the line of what
// it has just read.
struct Cursor {
    int Line = 1;
    int LastLine = 1;
};

// Hands the text to the parser one character at a time and counts lines as it goes.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* p, Cursor* c) : p_(p), c_(c) {}
    reference operator*() const { return *p_; }
    CountingIterator& operator++() {
        if (*p_ == '\n')
            c_->Line++;
        else if (*p_ != ' ' && *p_ != '\t' && *p_ != '\r')
            c_->LastLine = c_->Line;
        ++p_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& o) const { return p_ == o.p_; }

  private:
    const char* p_;
    Cursor* c_;
};

std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// Bounds that keep a hostile file from taking the memory or the time of the program: an
// export of the largest level is a few MiB, its deepest value lies six lists and objects
// down, and its objects have at most nine keys.
constexpr std::uint64_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxKeys = 64;
// At most this much of a key, or of the parser's own account of a syntax error, goes into
// a message.
constexpr std::size_t kMaxQuoted = 80;

// The first bytes of text, at most max of them, not cutting a UTF-8 sequence, with "…"
// when something was left out.
std::string Shortened(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

// Where a value of the document stands, in the order the parser meets the values (a list
// or an object before what it holds): the line of its key (of the value itself for an
// element of a list and for the whole document) and how many values it spans, itself
// included. A value's contents follow it, so the values a list or an object holds are
// found by stepping from one to the next by their spans.
struct Place {
    int Line = 0;
    std::uint32_t Span = 1;
};

// Builds the document as the parser reads it and notes where every value stands. Reading
// stops at a key that stands twice in one object, at an object with more than kMaxKeys
// keys and at a list or an object nested deeper than kMaxDepth. Memory stays a small
// multiple of the file's size: no value keeps its key path; a path is made only for a
// message, from the lists and objects open at that moment.
class LinedBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit LinedBuilder(const Cursor& c) : c_(c) {}

    Json Root;
    std::vector<Place> Places;
    // Why the reading stopped early, where (line and key path), when it did.
    std::string StopWhat, StopKey;
    int StopLine = 0;

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t&) override { return Put(v); }
    bool string(string_t& v) override { return Put(std::move(v)); }
    bool binary(binary_t&) override { return Put(nullptr); }  // not produced by JSON text
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& k) override {
        Frame& top = frames_.back();
        top.Key = k;
        top.KeyLine = c_.LastLine;
        if (top.Node->contains(k)) return Stop("esta clave ya estaba en el mismo objeto", true);
        if (top.Node->size() == kMaxKeys)
            return Stop("hay más de " + std::to_string(kMaxKeys) + " claves en un mismo objeto",
                        true);
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // nlohmann's text is "[json.exception.parse_error.101] parse error at line L,
        // column C: what"; the place is told separately. "what" ends with the text read
        // last, which may be a whole long string.
        std::string what = e.what();
        std::size_t column = what.find("column ");
        std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
        return Stop("no es JSON válido: " +
                        Shortened(colon == std::string::npos ? what : what.substr(colon + 2),
                                  2 * kMaxQuoted),
                    true);
    }

  private:
    struct Frame {
        Json* Node;
        std::size_t Place;
        // For an object: its last key read (the key of the value being read or last read)
        // and that key's line (0 before the first key).
        std::string Key;
        int KeyLine = 0;
    };

    // The key path of where the parser is: through every open list and object to the one
    // read now; withKey adds the last key read in that one, when it is an object.
    std::string Path(bool withKey) const {
        std::string path;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            const bool top = i + 1 == frames_.size();
            if (f.Node->is_array()) {
                if (!top) path += "[" + std::to_string(f.Node->size() - 1) + "]";
            } else if ((!top || withKey) && f.KeyLine != 0) {
                path = Join(path, Shortened(f.Key, kMaxQuoted));
            }
        }
        return path;
    }

    bool Stop(const std::string& what, bool withKey) {
        StopWhat = what;
        StopKey = Path(withKey);
        StopLine = c_.LastLine;
        return false;
    }

    // Puts a value in its place: the root, the end of the open list, or the open object
    // under the key just read. Parents are never changed while a child is open, so the
    // pointers on the stack stay valid.
    bool Put(Json v) {
        if (frames_.empty()) {
            Root = std::move(v);
            last_ = &Root;
            Places.push_back({c_.LastLine, 1});
            return true;
        }
        Frame& top = frames_.back();
        if (top.Node->is_array()) {
            top.Node->push_back(std::move(v));
            last_ = &top.Node->back();
            Places.push_back({c_.LastLine, 1});
        } else {
            last_ = &((*top.Node)[top.Key] = std::move(v));
            Places.push_back({top.KeyLine, 1});
        }
        return true;
    }
    bool Open(Json empty) {
        Put(std::move(empty));
        frames_.push_back({last_, Places.size() - 1, {}, 0});
        if (frames_.size() > kMaxDepth)
            return Stop(
                "hay más de " + std::to_string(kMaxDepth) + " listas u objetos uno dentro de otro",
                false);
        return true;
    }
    bool Close() {
        const std::size_t at = frames_.back().Place;
        Places[at].Span = static_cast<std::uint32_t>(Places.size() - at);
        frames_.pop_back();
        return true;
    }

    const Cursor& c_;
    std::vector<Frame> frames_;
    Json* last_ = nullptr;
};

// A value of the document, where it stands and its key path ("slots[2].volume_percent").
struct Node {
    const Json* V;
    std::size_t Place;
    std::string Key;
};

// Walks the document and refuses, with the place, what the format does not have.
class Checker {
  public:
    Checker(const std::string& path, const LinedBuilder& doc) : path_(path), doc_(doc) {}

    Node Root() const { return {&doc_.Root, 0, ""}; }

    [[noreturn]] void Refuse(const Node& n, const std::string& what) const {
        throw ESoundError(WhereText(path_, Line(n), n.Key, what));
    }

    void Object(const Node& n) const {
        if (!n.V->is_object()) Refuse(n, "debe ser un objeto ({...})");
    }
    void List(const Node& n) const {
        if (!n.V->is_array()) Refuse(n, "debe ser una lista ([...])");
    }

    // Calls fn(child, key) for every value the list or object n holds, in the file's
    // order (key: its key in an object, empty in a list).
    template <typename Fn>
    void EachChild(const Node& n, Fn fn) const {
        std::size_t place = n.Place + 1;
        if (n.V->is_array()) {
            for (std::size_t k = 0; k < n.V->size(); ++k) {
                fn(Node{&(*n.V)[k], place, n.Key + "[" + std::to_string(k) + "]"}, std::string());
                place += doc_.Places[place].Span;
            }
        } else {
            for (const auto& item : n.V->items()) {
                fn(Node{&item.value(), place, Join(n.Key, item.key())}, item.key());
                place += doc_.Places[place].Span;
            }
        }
    }

    // Refuses the first key of object n that is not among known.
    void OnlyKeys(const Node& n, std::initializer_list<const char*> known) const {
        EachChild(n, [&](const Node& child, const std::string& key) {
            if (std::any_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
                return;
            std::string list;
            for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            Refuse(child, "clave desconocida (aquí solo valen: " + list + ")");
        });
    }

    // The member named key of object n, or nothing when it is absent (refused when
    // required, at the object's own line). Called after OnlyKeys, so n has few members.
    std::optional<Node> Member(const Node& n, const char* key, bool required) const {
        std::optional<Node> found;
        EachChild(n, [&](const Node& child, const std::string& k) {
            if (!found && k == key) found = child;
        });
        if (!found && required)
            throw ESoundError(WhereText(path_, Line(n), Join(n.Key, key), "falta esta clave"));
        return found;
    }

    Placed<std::int64_t> Int(const Node& n) const {
        const Json& v = *n.V;
        if (!v.is_number_integer()) Refuse(n, "debe ser un número entero");
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            Refuse(n, "el número es demasiado grande");
        return Placed<std::int64_t>{v.get<std::int64_t>(), Line(n), n.Key};
    }
    // A number written for the reader (not read back): only its type is checked.
    void Number(const Node& n) const {
        if (!n.V->is_number()) Refuse(n, "debe ser un número");
    }
    Placed<bool> Bool(const Node& n) const {
        if (!n.V->is_boolean()) Refuse(n, "debe ser true o false");
        return Placed<bool>{n.V->get<bool>(), Line(n), n.Key};
    }
    Placed<std::string> Text(const Node& n) const {
        if (!n.V->is_string()) Refuse(n, "debe ser un texto entre comillas");
        return Placed<std::string>{n.V->get<std::string>(), Line(n), n.Key};
    }
    int Line(const Node& n) const { return doc_.Places[n.Place].Line; }

  private:
    const std::string& path_;
    const LinedBuilder& doc_;
};

SoundsFileSlot ReadSlot(const Checker& c, const Node& v) {
    c.Object(v);
    c.OnlyKeys(v, {"slot", "name", "volume_percent", "volume_in_game_percent", "chance_percent",
                   "chance_in_game_percent", "radius", "range_blocks", "pitch", "speed", "mode",
                   "flags", "files", "shared"});
    SoundsFileSlot s;
    s.Slot = c.Int(*c.Member(v, "slot", true));
    if (auto name = c.Member(v, "name", false)) s.Name = c.Text(*name).Value;
    auto optionalInt = [&](const char* key, std::optional<Placed<std::int64_t>>& to) {
        if (auto m = c.Member(v, key, false)) to = c.Int(*m);
    };
    optionalInt("volume_percent", s.VolumePercent);
    optionalInt("chance_percent", s.ChancePercent);
    optionalInt("radius", s.Radius);
    optionalInt("pitch", s.Pitch);
    optionalInt("chance_in_game_percent", s.GameChance);
    if (auto mode = c.Member(v, "mode", false)) s.Mode = c.Text(*mode);
    for (const char* shown : {"volume_in_game_percent", "range_blocks", "speed"})
        if (auto m = c.Member(v, shown, false)) c.Number(*m);

    if (auto flags = c.Member(v, "flags", false)) {
        c.Object(*flags);
        c.OnlyKeys(*flags, {"loop", "radio", "variable", "pitch", "no_panning"});
        auto flag = [&](const char* key, std::optional<Placed<bool>>& to) {
            if (auto m = c.Member(*flags, key, false)) to = c.Bool(*m);
        };
        flag("loop", s.Loop);
        flag("radio", s.Radio);
        flag("variable", s.Variable);
        flag("pitch", s.PitchFlag);
        flag("no_panning", s.NoPanning);
    }

    if (auto files = c.Member(v, "files", false)) {
        c.List(*files);
        Placed<std::vector<Placed<std::string>>> list{{}, c.Line(*files), files->Key};
        c.EachChild(*files,
                    [&](const Node& f, const std::string&) { list.Value.push_back(c.Text(f)); });
        s.Files = std::move(list);
    }

    // Written for the reader; only its shape is checked.
    if (auto shared = c.Member(v, "shared", false)) {
        c.List(*shared);
        c.EachChild(*shared, [&](const Node& item, const std::string&) {
            c.Object(item);
            c.OnlyKeys(item, {"file", "sample", "also_in_slots"});
            SoundsFileShared note;
            if (auto f = c.Member(item, "file", false)) note.File = c.Text(*f).Value;
            if (auto n = c.Member(item, "sample", false)) note.Sample = c.Int(*n).Value;
            if (auto also = c.Member(item, "also_in_slots", false)) {
                c.List(*also);
                c.EachChild(*also, [&](const Node& slot, const std::string&) {
                    note.AlsoInSlots.push_back(c.Int(slot).Value);
                });
            }
            s.Shared.push_back(std::move(note));
        });
    }
    return s;
}

}  // namespace

std::string WhereText(const std::string& path, int line, const std::string& key,
                      const std::string& what) {
    return path + ", línea " + std::to_string(line) +
           (key.empty() ? std::string() : ", clave \"" + Shortened(key, kMaxQuoted) + "\"") + ": " +
           what;
}

SoundsFile ReadSoundsFile(const std::string& path) {
    Block bytes;
    try {
        // Measured on the open file, before anything is read.
        TFileReader file(path);
        if (file.Size() > kMaxFileBytes) throw EOutOfMemory();
        bytes.ResizeUninit(static_cast<std::size_t>(file.Size()));
        const std::span<std::uint8_t> all(bytes.data(), bytes.size());
        if (file.ReadAt(0, {&all, 1}) != bytes.size()) RaiseInOutError(IOERR_READ_BEYOND_EOF);
    } catch (const EInOutError& e) {
        throw EInOutError(e.ErrorCode, path + ": " + e.what());
    } catch (const EOutOfMemory&) {  // also a file beyond what the reader opens at all
        throw ESoundError(path + ": el archivo pasa de " + std::to_string(kMaxFileBytes >> 20) +
                          " MiB, mucho más de lo que ocupa la descripción de un nivel");
    }
    const char* text = reinterpret_cast<const char*>(bytes.data());
    Cursor cursor;
    LinedBuilder doc(cursor);
    const bool read = Json::sax_parse(CountingIterator(text, &cursor),
                                      CountingIterator(text + bytes.size(), &cursor), &doc);
    if (!read || !doc.StopWhat.empty())
        throw ESoundError(WhereText(path, doc.StopLine, doc.StopKey, doc.StopWhat));

    const Checker c(path, doc);
    const Node root = c.Root();
    c.Object(root);
    c.OnlyKeys(root, {"layout", "map_length", "note", "slots"});
    SoundsFile f;
    f.Layout = c.Text(*c.Member(root, "layout", true));
    if (auto n = c.Member(root, "map_length", false)) f.MapLength = c.Int(*n);
    if (auto n = c.Member(root, "note", false)) f.Note = c.Text(*n).Value;
    const Node slots = *c.Member(root, "slots", true);
    c.List(slots);
    f.Slots = {{}, c.Line(slots), slots.Key};
    c.EachChild(slots, [&](const Node& slot, const std::string&) {
        f.Slots.Value.push_back(ReadSlot(c, slot));
    });
    return f;
}

std::string SoundsFileText(const SoundsFile& file) {
    Json root;
    root["layout"] = file.Layout.Value;
    if (file.MapLength) root["map_length"] = file.MapLength->Value;
    if (!file.Note.empty()) root["note"] = file.Note;
    Json slots = Json::array();
    for (const SoundsFileSlot& s : file.Slots.Value) {
        Json j;
        j["slot"] = s.Slot.Value;
        j["name"] = s.Name;
        auto put = [&j](const char* key, const auto& value) {
            if (value) j[key] = value->Value;
        };
        auto shown = [&j](const char* key, const auto& value) {
            if (value) j[key] = *value;
        };
        put("volume_percent", s.VolumePercent);
        shown("volume_in_game_percent", s.GameVolume);
        put("chance_percent", s.ChancePercent);
        put("chance_in_game_percent", s.GameChance);
        put("radius", s.Radius);
        shown("range_blocks", s.RangeBlocks);
        put("pitch", s.Pitch);
        shown("speed", s.Speed);
        put("mode", s.Mode);
        Json flags = Json::object();
        auto flag = [&flags](const char* key, const std::optional<Placed<bool>>& value) {
            if (value) flags[key] = value->Value;
        };
        flag("loop", s.Loop);
        flag("radio", s.Radio);
        flag("variable", s.Variable);
        flag("pitch", s.PitchFlag);
        flag("no_panning", s.NoPanning);
        j["flags"] = std::move(flags);
        Json files = Json::array();
        if (s.Files)
            for (const auto& f : s.Files->Value) files.push_back(f.Value);
        j["files"] = std::move(files);
        if (!s.Shared.empty()) {
            Json shared = Json::array();
            for (const SoundsFileShared& n : s.Shared)
                shared.push_back(
                    Json{{"file", n.File}, {"sample", n.Sample}, {"also_in_slots", n.AlsoInSlots}});
            j["shared"] = std::move(shared);
        }
        slots.push_back(std::move(j));
    }
    root["slots"] = std::move(slots);
    // Names come from an 8-bit names file turned into UTF-8; anything else is replaced
    // rather than refused.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
