#include "transfer/soundsjson.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "platform/translate.h"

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
// down, and its objects have at most nine keys. No level has more slots than a 16-bit
// count holds, and the exports of the largest levels name a few thousand files in all.
constexpr std::uint64_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxKeys = 64;
constexpr std::size_t kMaxSlots = 65535;
constexpr std::size_t kMaxFiles = 65536;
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

// The first of the two readings of the file: the text is JSON, no list or object lies
// deeper than kMaxDepth, none has more than kMaxKeys keys and none holds a key twice.
// Nothing of the values is kept, only the keys of the objects open at the moment, so its
// memory is small whatever the file holds.
class BoundsCheck final : public nlohmann::json_sax<Json> {
  public:
    explicit BoundsCheck(const Cursor& c) : c_(c) {}

    // Why the reading stopped early, where (line and key path), when it did.
    std::string StopWhat, StopKey;
    int StopLine = 0;
    // The objects in the top-level "slots" list, so that the second reading stores the
    // slots without growing its list step by step.
    std::size_t Slots = 0;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }  // not produced by JSON text
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& k) override {
        Frame& top = frames_[depth_ - 1];
        top.Key = k;
        top.KeyLine = c_.LastLine;
        if (std::find(top.Keys.begin(), top.Keys.end(), k) != top.Keys.end())
            return Stop(Tr("soundsjson", "esta clave ya estaba en el mismo objeto"), true);
        if (top.Keys.size() == kMaxKeys)
            return Stop(
                Format(Tr("soundsjson", "hay más de %1 claves en un mismo objeto"), kMaxKeys),
                true);
        top.Keys.push_back(k);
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
        return Stop(Format(Tr("soundsjson", "no es JSON válido: %1"),
                           Shortened(colon == std::string::npos ? what : what.substr(colon + 2),
                                     2 * kMaxQuoted)),
                    true);
    }

  private:
    struct Frame {
        bool Object = false;
        std::size_t Elements = 0;       // a list: the values begun in it so far
        std::vector<std::string> Keys;  // an object: its keys so far
        // For an object: its last key read (the key of the value being read or last read)
        // and that key's line (0 before the first key).
        std::string Key;
        int KeyLine = 0;
    };

    // The key path of where the parser is: through every open list and object to the one
    // read now; withKey adds the last key read in that one, when it is an object.
    std::string Path(bool withKey) const {
        std::string path;
        for (std::size_t i = 0; i < depth_; ++i) {
            const Frame& f = frames_[i];
            const bool top = i + 1 == depth_;
            if (!f.Object) {
                if (!top) path += "[" + std::to_string(f.Elements - 1) + "]";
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

    bool Value() {
        if (depth_ > 0 && !frames_[depth_ - 1].Object) frames_[depth_ - 1].Elements++;
        return true;
    }
    bool Open(bool object) {
        Value();
        // A frame stays in place when its list or object closes, so that the next one to
        // open reuses it and its strings instead of allocating anew.
        if (depth_ == frames_.size()) frames_.emplace_back();
        if (object && depth_ == 2 && frames_[0].Object && frames_[0].Key == "slots" &&
            !frames_[1].Object)
            ++Slots;
        Frame& f = frames_[depth_++];
        f.Object = object;
        f.Elements = 0;
        f.Keys.clear();
        f.KeyLine = 0;
        if (depth_ > kMaxDepth)
            return Stop(
                Format(Tr("soundsjson", "hay más de %1 listas u objetos uno dentro de otro"),
                       kMaxDepth),
                false);
        return true;
    }
    bool Close() {
        --depth_;
        return true;
    }

    const Cursor& c_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;  // the frames in use
};

// The lists and objects of the format.
enum class Part { Root, Slots, Slot, Flags, Files, Shared, SharedItem, AlsoInSlots };

// What a value must be: a text, a whole number, true or false, or one of the lists and
// objects of the format.
struct Want {
    // Number: any number, written for the reader and not read back (only its type is checked).
    enum Kind { Text, Int, Number, Bool, Object, List } What;
    Part Holds = Part::Root;  // for Object and List
};

// A key of one of the format's objects, and what its value must be.
struct Member {
    const char* Key;
    Want Value;
    bool Required = false;
};

const std::vector<Member>& MembersOf(Part part) {
    static const std::vector<Member> root = {{"layout", {Want::Text}, true},
                                             {"map_length", {Want::Int}},
                                             {"note", {Want::Text}},
                                             {"slots", {Want::List, Part::Slots}, true}};
    static const std::vector<Member> slot = {{"slot", {Want::Int}, true},
                                             {"name", {Want::Text}},
                                             {"volume_percent", {Want::Int}},
                                             {"volume_in_game_percent", {Want::Number}},
                                             {"chance_percent", {Want::Int}},
                                             {"chance_in_game_percent", {Want::Int}},
                                             {"radius", {Want::Int}},
                                             {"range_blocks", {Want::Number}},
                                             {"pitch", {Want::Int}},
                                             {"speed", {Want::Number}},
                                             {"mode", {Want::Text}},
                                             {"flags", {Want::Object, Part::Flags}},
                                             {"files", {Want::List, Part::Files}},
                                             {"shared", {Want::List, Part::Shared}}};
    static const std::vector<Member> flags = {{"loop", {Want::Bool}},
                                              {"radio", {Want::Bool}},
                                              {"variable", {Want::Bool}},
                                              {"pitch", {Want::Bool}},
                                              {"no_panning", {Want::Bool}}};
    static const std::vector<Member> sharedItem = {
        {"file", {Want::Text}},
        {"sample", {Want::Int}},
        {"also_in_slots", {Want::List, Part::AlsoInSlots}}};
    static const std::vector<Member> none;
    switch (part) {
        case Part::Root:
            return root;
        case Part::Slot:
            return slot;
        case Part::Flags:
            return flags;
        case Part::SharedItem:
            return sharedItem;
        default:
            return none;
    }
}

// What each element of a list must be.
Want ElementOf(Part list) {
    switch (list) {
        case Part::Slots:
            return {Want::Object, Part::Slot};
        case Part::Files:
            return {Want::Text};
        case Part::Shared:
            return {Want::Object, Part::SharedItem};
        default:
            return {Want::Int};  // also_in_slots
    }
}

// Why a value is not what the format wants there.
std::string WrongType(const Want& want) {
    switch (want.What) {
        case Want::Text:
            return Tr("soundsjson", "debe ser un texto entre comillas");
        case Want::Int:
            return Tr("soundsjson", "debe ser un número entero");
        case Want::Number:
            return Tr("soundsjson", "debe ser un número");
        case Want::Bool:
            return Tr("soundsjson", "debe ser true o false");
        case Want::Object:
            return Tr("soundsjson", "debe ser un objeto ({...})");
        case Want::List:
            return Tr("soundsjson", "debe ser una lista ([...])");
    }
    return {};
}

// The second reading, of text the first has passed: every value is checked against what
// the format wants in its place as it comes, and stored straight into the description.
// Keys the format does not have are refused at once, so nothing else is ever kept; the
// "shared" notes are checked but not kept (they are not read back). The description holds
// no more than kMaxSlots slots and kMaxFiles file names, so memory stays a small multiple
// of the file's size however long its lists.
class ShapeReader final : public nlohmann::json_sax<Json> {
  public:
    ShapeReader(const Cursor& c, const std::string& path) : c_(c), path_(path) {}

    SoundsFile File;
    std::string Refusal;  // the first refusal, which stopped the reading

    bool null() override { return Wrong(Next()); }
    bool binary(binary_t&) override { return Wrong(Next()); }
    bool boolean(bool v) override {
        const Where w = Next();
        if (w.Value.What != Want::Bool) return Wrong(w);
        const Placed<bool> placed{v, w.Line, w.Key()};
        SoundsFileSlot& s = File.Slots.Value.back();  // flags are a slot's only booleans
        const std::string& key = Top().Key;
        (key == "loop"         ? s.Loop
         : key == "radio"      ? s.Radio
         : key == "variable"   ? s.Variable
         : key == "no_panning" ? s.NoPanning
                               : s.PitchFlag) = placed;
        return true;
    }
    bool number_integer(number_integer_t v) override { return Int(v); }
    bool number_unsigned(number_unsigned_t v) override {
        if (v > number_unsigned_t(std::numeric_limits<std::int64_t>::max())) {
            const Where w = Next();
            if (w.Value.What == Want::Number) return true;
            return w.Value.What == Want::Int
                       ? Refuse(w, Tr("soundsjson", "el número es demasiado grande"))
                       : Wrong(w);
        }
        return Int(static_cast<std::int64_t>(v));
    }
    bool number_float(number_float_t, const string_t&) override {
        const Where w = Next();
        return w.Value.What == Want::Number ? true : Wrong(w);
    }
    bool string(string_t& v) override {
        const Where w = Next();
        if (w.Value.What != Want::Text) return Wrong(w);
        const Frame& top = Top();
        if (top.Holds == Part::Files) {
            if (files_ == kMaxFiles)
                return Refuse(w, Format(Tr("soundsjson",
                                           "las listas \"files\" nombran más de "
                                           "%1 archivos entre todas"),
                                        kMaxFiles));
            ++files_;
            File.Slots.Value.back().Files->Value.push_back({std::move(v), w.Line, w.Key()});
        } else if (top.Holds == Part::Root) {
            if (top.Key == "layout")
                File.Layout = {std::move(v), w.Line, w.Key()};
            else
                File.Note = std::move(v);
        } else if (top.Holds == Part::Slot) {
            SoundsFileSlot& s = File.Slots.Value.back();
            if (top.Key == "mode")
                s.Mode = Placed<std::string>{std::move(v), w.Line, w.Key()};
            else
                s.Name = std::move(v);
        }
        return true;
    }
    bool start_object(std::size_t) override {
        const Where w = Next();
        if (w.Value.What != Want::Object) return Wrong(w);
        if (w.Value.Holds == Part::Slot) {
            if (File.Slots.Value.size() == kMaxSlots)
                return Refuse(w, Format(Tr("soundsjson",
                                           "hay más de %1 slots, más de los que "
                                           "tiene cualquier nivel"),
                                        kMaxSlots));
            File.Slots.Value.emplace_back();
        }
        return Open(w);
    }
    bool start_array(std::size_t) override {
        const Where w = Next();
        if (w.Value.What != Want::List) return Wrong(w);
        if (w.Value.Holds == Part::Slots)
            File.Slots = {{}, w.Line, w.Key()};
        else if (w.Value.Holds == Part::Files)
            File.Slots.Value.back().Files =
                Placed<std::vector<Placed<std::string>>>{{}, w.Line, w.Key()};
        return Open(w);
    }
    bool end_object() override {
        const Frame& top = Top();
        const std::vector<Member>& members = MembersOf(top.Holds);
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].Required && (top.Given & (1u << i)) == 0)
                return Refuse(top.Line, Join(top.Path, members[i].Key),
                              Tr("soundsjson", "falta esta clave"));
        --depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& k) override {
        Frame& top = Top();
        top.Key = k;
        top.KeyLine = c_.LastLine;
        const std::vector<Member>& members = MembersOf(top.Holds);
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (k != members[i].Key) continue;
            top.Member = i;
            top.Given |= 1u << i;
            return true;
        }
        std::string list;
        for (const Member& m : members) list += (list.empty() ? "" : ", ") + std::string(m.Key);
        return Refuse(top.KeyLine, Join(top.Path, k),
                      Format(Tr("soundsjson", "clave desconocida (aquí solo valen: %1)"), list));
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // Not met: the first reading has passed the text.
        return Refuse(c_.LastLine, "", Format(Tr("soundsjson", "no es JSON válido: %1"), e.what()));
    }

  private:
    struct Frame {
        Part Holds = Part::Root;
        int Line = 0;              // of the list or object itself
        std::string Path;          // its key path
        std::size_t Elements = 0;  // a list: the values begun in it so far
        // An object: its last key, that key's line and place among the object's members,
        // and (a bit for each member) the members it has had so far.
        std::string Key;
        int KeyLine = 0;
        std::size_t Member = 0;
        std::uint32_t Given = 0;

        bool Object() const {
            return Holds == Part::Root || Holds == Part::Slot || Holds == Part::Flags ||
                   Holds == Part::SharedItem;
        }
    };

    // A value about to be read: what it must be, its line, and where it stands (the member
    // under the last key of the open object, an element of the open list, or the whole
    // document). Its key path is made only when it is stored or refused, not for every
    // element of a long list; it is good until the next list or object opens.
    struct Where {
        Want Value;
        int Line = 0;
        const Frame* In = nullptr;
        std::size_t Index = 0;  // in a list

        std::string Key() const {
            if (In == nullptr) return "";
            if (In->Object()) return Join(In->Path, In->Key);
            return In->Path + "[" + std::to_string(Index) + "]";
        }
    };

    Frame& Top() { return frames_[depth_ - 1]; }

    Where Next() {
        if (depth_ == 0) return {{Want::Object, Part::Root}, c_.LastLine};
        Frame& top = Top();
        if (top.Object()) return {MembersOf(top.Holds)[top.Member].Value, top.KeyLine, &top};
        return {ElementOf(top.Holds), c_.LastLine, &top, top.Elements++};
    }

    bool Int(std::int64_t v) {
        const Where w = Next();
        if (w.Value.What == Want::Number) return true;
        if (w.Value.What != Want::Int) return Wrong(w);
        const Frame& top = Top();
        if (top.Holds == Part::Root) {
            File.MapLength = Placed<std::int64_t>{v, w.Line, w.Key()};
        } else if (top.Holds == Part::Slot) {
            SoundsFileSlot& s = File.Slots.Value.back();
            const Placed<std::int64_t> placed{v, w.Line, w.Key()};
            if (top.Key == "slot")
                s.Slot = placed;
            else
                (top.Key == "volume_percent"           ? s.VolumePercent
                 : top.Key == "chance_percent"         ? s.ChancePercent
                 : top.Key == "chance_in_game_percent" ? s.GameChance
                 : top.Key == "radius"                 ? s.Radius
                                                       : s.Pitch) = placed;
        }
        return true;
    }

    // The frames stay in place when their list or object closes, so that opening the next
    // one reuses them and their strings instead of allocating anew.
    bool Open(const Where& w) {
        std::string path = w.Key();
        if (depth_ == frames_.size()) frames_.emplace_back();
        Frame& f = frames_[depth_++];
        f.Holds = w.Value.Holds;
        f.Line = w.Line;
        f.Path = std::move(path);
        f.Elements = 0;
        f.KeyLine = 0;
        f.Member = 0;
        f.Given = 0;
        return true;
    }
    bool Wrong(const Where& w) { return Refuse(w, WrongType(w.Value)); }
    bool Refuse(const Where& w, const std::string& what) { return Refuse(w.Line, w.Key(), what); }
    bool Refuse(int line, const std::string& key, const std::string& what) {
        Refusal = WhereText(path_, line, key, what);
        return false;
    }

    const Cursor& c_;
    const std::string& path_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;  // the frames in use
    std::size_t files_ = 0;  // file names read, in all slots
};

}  // namespace

std::string WhereText(const std::string& path, int line, const std::string& key,
                      const std::string& what) {
    return key.empty() ? Format(Tr("soundsjson", "%1, línea %2: %3"), path, line, what)
                       : Format(Tr("soundsjson", "%1, línea %2, clave \"%3\": %4"), path, line,
                                Shortened(key, kMaxQuoted), what);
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
        throw ESoundError(Format(Tr("soundsjson",
                                    "%1: el archivo pasa de %2 MiB, mucho más de lo "
                                    "que ocupa la descripción de un nivel"),
                                 path, kMaxFileBytes >> 20));
    }
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const char* end = text + bytes.size();
    std::size_t slots = 0;
    {
        Cursor cursor;
        BoundsCheck check(cursor);
        const bool read = Json::sax_parse(CountingIterator(text, &cursor),
                                          CountingIterator(end, &cursor), &check);
        if (!read || !check.StopWhat.empty())
            throw ESoundError(WhereText(path, check.StopLine, check.StopKey, check.StopWhat));
        slots = check.Slots;
    }
    Cursor cursor;
    ShapeReader shape(cursor, path);
    shape.File.Slots.Value.reserve(std::min(slots, kMaxSlots));
    Json::sax_parse(CountingIterator(text, &cursor), CountingIterator(end, &cursor), &shape);
    if (!shape.Refusal.empty()) throw ESoundError(shape.Refusal);
    return std::move(shape.File);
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
