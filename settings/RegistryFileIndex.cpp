#include "settings/RegistryFileIndex.h"

#include <algorithm>
#include <utility>

#include "base/TextTrim.h"
#include "settings/RegistryScan.h"

namespace tovrin::settings {

// Fills the index from the scan of its own text.
class RegistryFileIndex::Builder final : public RegistryScanSink {
public:
    // Room for as many keys as the text has key lines at most: no table grows during the scan.
    explicit Builder(RegistryFileIndex& index) : index_(index) {
        const std::string_view text = index.text_;
        std::size_t brackets = 0;
        for (std::size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) ++brackets;
        const std::size_t keyLines = std::min(brackets, text.size() / kShortestKeyLine + 1);
        std::size_t slots = kFirstSlots;
        while (slots < keyLines * 2) slots *= 2;
        index_.slots_.assign(slots, kNone);
    }

    void Key(std::string_view path) override {
        current_ = index_.FindKey(path);
        if (current_ != kNone) return;
        current_ = static_cast<Offset>(index_.keys_.size());
        index_.keys_.push_back(RegistryFileIndex::Key{SpanOf(path)});
        Place(current_);
    }

    void Value(const RawValue& raw) override {
        const auto at = static_cast<Offset>(index_.values_.size());
        index_.values_.push_back(RegistryFileIndex::Value{SpanOf(raw.name), SpanOf(raw.data)});
        RegistryFileIndex::Key& key = index_.keys_[current_];
        if (key.lastValue == kNone) {
            key.firstValue = at;
        } else {
            index_.values_[key.lastValue].next = at;
        }
        key.lastValue = at;
    }

private:
    // A small file's keys; at most half the slots taken keeps the runs of taken slots short.
    static constexpr std::size_t kFirstSlots = 16;
    // "[HKEY_USERS]", the shortest key line, as the last line without a line end.
    static constexpr std::size_t kShortestKeyLine = 12;

    [[nodiscard]] Span SpanOf(std::string_view part) const noexcept {
        if (part.empty()) return {};  // the name of "@", which lies nowhere in the text
        return Span{static_cast<Offset>(part.data() - index_.text_.data()), static_cast<Offset>(part.size())};
    }

    void Place(Offset key) noexcept {
        const std::size_t mask = index_.slots_.size() - 1;
        std::size_t slot = FoldedPathHash(index_.Text(index_.keys_[key].path)) & mask;
        while (index_.slots_[slot] != kNone) slot = (slot + 1) & mask;
        index_.slots_[slot] = key;
    }

    RegistryFileIndex& index_;
    Offset current_ = kNone;
};

RegistryFileIndex::ParseResult RegistryFileIndex::Parse(std::string bytes) {
    std::shared_ptr<RegistryFileIndex> index(new RegistryFileIndex());
    if (bytes.empty()) return index;  // an empty registry
    RegistryFileText text = DecodeRegistryFile(bytes);
    if (text.error) return *std::move(text.error);
    if (text.isDecoded) {
        index->bytes_ = std::move(text.decoded);
        index->text_ = index->bytes_;
    } else {
        // Where the text starts, not a view: a move of a short string moves its bytes.
        const auto from = static_cast<std::size_t>(text.undecoded.data() - bytes.data());
        index->bytes_ = std::move(bytes);
        index->text_ = std::string_view(index->bytes_).substr(from);
    }
    Builder builder(*index);
    if (auto error = ScanRegistryText(index->text_, builder)) return *std::move(error);
    return index;
}

RegistryFileIndex::Offset RegistryFileIndex::FindKey(std::string_view path) const noexcept {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = FoldedPathHash(path) & mask; slots_[slot] != kNone; slot = (slot + 1) & mask) {
        if (EqualsIgnoringCase(Text(keys_[slots_[slot]].path), path)) return slots_[slot];
    }
    return kNone;
}

bool RegistryFileIndex::KeyExists(std::string_view path) const noexcept {
    if (FindKey(path) != kNone) return true;
    // Only a key below it, which no look-up by the whole path finds.
    for (const Key& key : keys_) {
        const std::string_view keyPath = Text(key.path);
        if (keyPath.size() > path.size() && keyPath[path.size()] == '\\' && StartsWithIgnoringCase(keyPath, path)) {
            return true;
        }
    }
    return false;
}

std::optional<RegistryData> RegistryFileIndex::FindValue(std::string_view path, std::string_view name) const {
    const Offset key = FindKey(path);
    if (key == kNone) return std::nullopt;
    // A value repeated in the file holds the data written last.
    Offset found = kNone;
    for (Offset at = keys_[key].firstValue; at != kNone; at = values_[at].next) {
        if (RawNameEquals(Text(values_[at].name), name)) found = at;
    }
    if (found == kNone) return std::nullopt;
    return DecodeValueData(Text(values_[found].data));
}

RegistryDocument RegistryFileIndex::Document() const {
    if (text_.empty()) return {};
    // The text has passed this scan already.
    return std::get<RegistryDocument>(ParseRegistryText(text_));
}

}  // namespace tovrin::settings
