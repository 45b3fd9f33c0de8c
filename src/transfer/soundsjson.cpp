#include "transfer/soundsjson.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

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

// Builds the document as the parser reads it and notes the line of every key and of
// every element of a list, by path ("slots[2].files[0]"). A key that stands twice in one
// object stops the reading.
class LinedBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit LinedBuilder(const Cursor& c) : c_(c) {}

    Json Root;
    std::map<std::string, int> Lines;
    std::string LastKey;  // the path of the last key read, for a syntax error
    std::string Duplicate;
    std::string SyntaxDetail;
    int StopLine = 0;  // where the reading stopped, when it did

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
        const Frame& top = stack_.back();
        keyPath_ = Join(top.Path, k);
        LastKey = keyPath_;
        if (top.Node->contains(k)) {
            Duplicate = keyPath_;
            StopLine = c_.LastLine;
            return false;
        }
        Lines[keyPath_] = c_.LastLine;
        key_ = k;
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        StopLine = c_.LastLine;
        // nlohmann's text is "[json.exception.parse_error.101] parse error at line L,
        // column C: what"; the place is told separately.
        std::string what = e.what();
        std::size_t column = what.find("column ");
        std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
        SyntaxDetail = colon == std::string::npos ? what : what.substr(colon + 2);
        return false;
    }

  private:
    struct Frame {
        Json* Node;
        std::string Path;
    };

    // Puts a value in its place: the root, the end of the open list, or the open object
    // under the key just read. Parents are never changed while a child is open, so the
    // pointers on the stack stay valid.
    bool Put(Json v) {
        if (stack_.empty()) {
            Root = std::move(v);
            last_ = &Root;
            lastPath_.clear();
            Lines[lastPath_] = c_.LastLine;
            return true;
        }
        Frame& top = stack_.back();
        if (top.Node->is_array()) {
            lastPath_ = top.Path + "[" + std::to_string(top.Node->size()) + "]";
            top.Node->push_back(std::move(v));
            last_ = &top.Node->back();
            Lines[lastPath_] = c_.LastLine;
        } else {
            lastPath_ = keyPath_;
            last_ = &((*top.Node)[key_] = std::move(v));
        }
        return true;
    }
    bool Open(Json empty) {
        Put(std::move(empty));
        stack_.push_back({last_, lastPath_});
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    const Cursor& c_;
    std::vector<Frame> stack_;
    std::string key_, keyPath_;
    Json* last_ = nullptr;
    std::string lastPath_;
};

// Walks the document and refuses, with the place, what the format does not have.
class Checker {
  public:
    Checker(const std::string& path, const LinedBuilder& doc) : path_(path), doc_(doc) {}

    [[noreturn]] void Refuse(const std::string& key, const std::string& what) const {
        auto it = doc_.Lines.find(key);
        throw ESoundError(WhereText(path_, it == doc_.Lines.end() ? 1 : it->second, key, what));
    }

    void Object(const Json& v, const std::string& key) const {
        if (!v.is_object()) Refuse(key, "debe ser un objeto ({...})");
    }
    void List(const Json& v, const std::string& key) const {
        if (!v.is_array()) Refuse(key, "debe ser una lista ([...])");
    }

    // Refuses the first key of obj that is not among known.
    void OnlyKeys(const Json& obj, const std::string& path,
                  std::initializer_list<const char*> known) const {
        for (const auto& item : obj.items()) {
            if (std::any_of(known.begin(), known.end(),
                            [&](const char* k) { return item.key() == k; }))
                continue;
            std::string list;
            for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            Refuse(Join(path, item.key()), "clave desconocida (aquí solo valen: " + list + ")");
        }
    }

    // The member named key of obj, or nullptr when it is absent (refused when required,
    // at the object's own line).
    const Json* Member(const Json& obj, const std::string& path, const char* key,
                       bool required) const {
        auto it = obj.find(key);
        if (it != obj.end()) return &*it;
        if (required) {
            auto line = doc_.Lines.find(path);
            throw ESoundError(WhereText(path_, line == doc_.Lines.end() ? 1 : line->second,
                                        Join(path, key), "falta esta clave"));
        }
        return nullptr;
    }

    Placed<std::int64_t> Int(const Json& v, const std::string& key) const {
        if (!v.is_number_integer()) Refuse(key, "debe ser un número entero");
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            Refuse(key, "el número es demasiado grande");
        return Placed<std::int64_t>{v.get<std::int64_t>(), Line(key), key};
    }
    Placed<bool> Bool(const Json& v, const std::string& key) const {
        if (!v.is_boolean()) Refuse(key, "debe ser true o false");
        return Placed<bool>{v.get<bool>(), Line(key), key};
    }
    Placed<std::string> Text(const Json& v, const std::string& key) const {
        if (!v.is_string()) Refuse(key, "debe ser un texto entre comillas");
        return Placed<std::string>{v.get<std::string>(), Line(key), key};
    }
    int Line(const std::string& key) const {
        auto it = doc_.Lines.find(key);
        return it == doc_.Lines.end() ? 1 : it->second;
    }

  private:
    const std::string& path_;
    const LinedBuilder& doc_;
};

SoundsFileSlot ReadSlot(const Checker& c, const Json& v, const std::string& path) {
    c.Object(v, path);
    c.OnlyKeys(v, path,
               {"slot", "name", "volume_percent", "chance_percent", "radius", "pitch", "flags",
                "files", "shared"});
    SoundsFileSlot s;
    s.Slot = c.Int(*c.Member(v, path, "slot", true), Join(path, "slot"));
    if (const Json* name = c.Member(v, path, "name", false))
        s.Name = c.Text(*name, Join(path, "name")).Value;
    auto optionalInt = [&](const char* key, std::optional<Placed<std::int64_t>>& to) {
        if (const Json* m = c.Member(v, path, key, false)) to = c.Int(*m, Join(path, key));
    };
    optionalInt("volume_percent", s.VolumePercent);
    optionalInt("chance_percent", s.ChancePercent);
    optionalInt("radius", s.Radius);
    optionalInt("pitch", s.Pitch);

    if (const Json* flags = c.Member(v, path, "flags", false)) {
        const std::string fpath = Join(path, "flags");
        c.Object(*flags, fpath);
        c.OnlyKeys(*flags, fpath, {"loop", "radio", "variable", "pitch"});
        auto flag = [&](const char* key, std::optional<Placed<bool>>& to) {
            if (const Json* m = c.Member(*flags, fpath, key, false))
                to = c.Bool(*m, Join(fpath, key));
        };
        flag("loop", s.Loop);
        flag("radio", s.Radio);
        flag("variable", s.Variable);
        flag("pitch", s.PitchFlag);
    }

    if (const Json* files = c.Member(v, path, "files", false)) {
        const std::string fpath = Join(path, "files");
        c.List(*files, fpath);
        Placed<std::vector<Placed<std::string>>> list{{}, c.Line(fpath), fpath};
        for (std::size_t k = 0; k < files->size(); ++k)
            list.Value.push_back(c.Text((*files)[k], fpath + "[" + std::to_string(k) + "]"));
        s.Files = std::move(list);
    }

    // Written for the reader; only its shape is checked.
    if (const Json* shared = c.Member(v, path, "shared", false)) {
        const std::string spath = Join(path, "shared");
        c.List(*shared, spath);
        for (std::size_t k = 0; k < shared->size(); ++k) {
            const std::string ipath = spath + "[" + std::to_string(k) + "]";
            const Json& item = (*shared)[k];
            c.Object(item, ipath);
            c.OnlyKeys(item, ipath, {"file", "sample", "also_in_slots"});
            SoundsFileShared note;
            if (const Json* f = c.Member(item, ipath, "file", false))
                note.File = c.Text(*f, Join(ipath, "file")).Value;
            if (const Json* n = c.Member(item, ipath, "sample", false))
                note.Sample = c.Int(*n, Join(ipath, "sample")).Value;
            if (const Json* also = c.Member(item, ipath, "also_in_slots", false)) {
                const std::string apath = Join(ipath, "also_in_slots");
                c.List(*also, apath);
                for (std::size_t j = 0; j < also->size(); ++j)
                    note.AlsoInSlots.push_back(
                        c.Int((*also)[j], apath + "[" + std::to_string(j) + "]").Value);
            }
            s.Shared.push_back(std::move(note));
        }
    }
    return s;
}

}  // namespace

std::string WhereText(const std::string& path, int line, const std::string& key,
                      const std::string& what) {
    return path + ", línea " + std::to_string(line) +
           (key.empty() ? std::string() : ", clave \"" + key + "\"") + ": " + what;
}

SoundsFile ReadSoundsFile(const std::string& path) {
    Block bytes;
    try {
        bytes = ReadFileWhole(path);
    } catch (const EInOutError& e) {
        throw EInOutError(e.ErrorCode, path + ": " + e.what());
    }
    const char* text = reinterpret_cast<const char*>(bytes.data());
    Cursor cursor;
    LinedBuilder doc(cursor);
    const bool read = Json::sax_parse(CountingIterator(text, &cursor),
                                      CountingIterator(text + bytes.size(), &cursor), &doc);
    if (!doc.Duplicate.empty())
        throw ESoundError(WhereText(path, doc.StopLine, doc.Duplicate,
                                    "esta clave ya estaba en el mismo objeto"));
    if (!read)
        throw ESoundError(
            WhereText(path, doc.StopLine, doc.LastKey, "no es JSON válido: " + doc.SyntaxDetail));

    const Checker c(path, doc);
    const Json& root = doc.Root;
    c.Object(root, "");
    c.OnlyKeys(root, "", {"layout", "map_length", "note", "slots"});
    SoundsFile f;
    f.Layout = c.Text(*c.Member(root, "", "layout", true), "layout");
    if (const Json* n = c.Member(root, "", "map_length", false))
        f.MapLength = c.Int(*n, "map_length");
    if (const Json* n = c.Member(root, "", "note", false)) f.Note = c.Text(*n, "note").Value;
    const Json& slots = *c.Member(root, "", "slots", true);
    c.List(slots, "slots");
    f.Slots = {{}, c.Line("slots"), "slots"};
    for (std::size_t i = 0; i < slots.size(); ++i)
        f.Slots.Value.push_back(ReadSlot(c, slots[i], "slots[" + std::to_string(i) + "]"));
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
        put("volume_percent", s.VolumePercent);
        put("chance_percent", s.ChancePercent);
        put("radius", s.Radius);
        put("pitch", s.Pitch);
        Json flags = Json::object();
        auto flag = [&flags](const char* key, const std::optional<Placed<bool>>& value) {
            if (value) flags[key] = value->Value;
        };
        flag("loop", s.Loop);
        flag("radio", s.Radio);
        flag("variable", s.Variable);
        flag("pitch", s.PitchFlag);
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
