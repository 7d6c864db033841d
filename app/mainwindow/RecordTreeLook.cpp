/*
 * Looks are interned in one registry that every tree shares. Entries are filed by a hash of the
 * fields that equality compares, and each entry counts the RecordTreeLookRef handles that point at
 * it. The last handle to go takes its entry out of the registry and deletes it. RecordTreeLooks
 * caches a tree's pictures, tags, brushes and its plain and bold fonts, and keeps one interned
 * reference for each combination of image, tag, colour and weight, so a repeated combination costs
 * one map look-up. A new image list or a new default font clears those kept references, while
 * nodes keep their own.
 */
#include "app/mainwindow/RecordTreeLook.h"

#include <QHash>
#include <unordered_map>
#include <utility>

#include "app/core/CoreView.h"
#include "app/mainwindow/ImageList.h"
#include "platform/qt/Choosers.h"

// The hash is kept so that the destructor can find the entry's bucket without hashing the look
// again; refs counts the live handles.
struct RecordTreeLookRef::Entry {
    RecordTreeLook look;
    std::size_t hash;
    std::size_t refs;
};

namespace {

std::size_t HashOf(const RecordTreeLook& look) {
    // Equal looks hash alike: each term is one that equality compares.
    std::size_t h = look.held;
    // Each term is folded into h in turn, so the order of the calls below changes the result.
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(qHash(look.tag));
    mix(qHash(look.image));
    mix(static_cast<std::size_t>(look.icon.cacheKey()));
    mix(look.foreground.color().rgba());
    mix(static_cast<std::size_t>(look.foreground.style()));
    mix(qHash(look.font));
    mix(look.font.resolveMask());
    return h;
}

// QString's == treats a null string and an empty one as equal, so isNull is compared as well: a
// null tag and an empty tag make two different looks.
bool SameString(const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; }

// The interned looks by hash. Made once and never destroyed, so that a node
// outliving the program's static objects still finds it.
std::unordered_multimap<std::size_t, RecordTreeLookRef::Entry*>& Registry() {
    static auto* registry = new std::unordered_multimap<std::size_t, RecordTreeLookRef::Entry*>;
    return *registry;
}

}  // namespace

bool RecordTreeLook::operator==(const RecordTreeLook& other) const {
    return held == other.held && SameString(tag, other.tag) && SameString(image, other.image) &&
           icon.cacheKey() == other.icon.cacheKey() && foreground == other.foreground && font == other.font &&
           font.resolveMask() == other.font.resolveMask();
}

RecordTreeLookRef RecordTreeLookRef::Intern(const RecordTreeLook& look) {
    // A look that holds no part gets the empty reference and never enters the registry.
    if (look.held == 0) return {};
    const std::size_t hash = HashOf(look);
    auto& registry = Registry();
    // Several looks can share one hash, so each entry in the bucket is checked with == before one
    // is reused.
    for (auto [it, end] = registry.equal_range(hash); it != end; ++it) {
        if (it->second->look == look) {
            ++it->second->refs;
            return RecordTreeLookRef(it->second);
        }
    }
    auto* entry = new Entry{look, hash, 1};
    // If emplace throws, the new entry is deleted, so nothing is left that no handle counts.
    try {
        registry.emplace(hash, entry);
    } catch (...) {
        delete entry;
        throw;
    }
    return RecordTreeLookRef(entry);
}

RecordTreeLookRef::RecordTreeLookRef(const RecordTreeLookRef& other) noexcept : entry_(other.entry_) {
    if (entry_) ++entry_->refs;
}

RecordTreeLookRef::RecordTreeLookRef(RecordTreeLookRef&& other) noexcept
    : entry_(std::exchange(other.entry_, nullptr)) {}

// The parameter is taken by value and swapped, so the old entry is released by that parameter's
// destructor; assigning a handle to itself leaves the count unchanged.
RecordTreeLookRef& RecordTreeLookRef::operator=(RecordTreeLookRef other) noexcept {
    std::swap(entry_, other.entry_);
    return *this;
}

RecordTreeLookRef::~RecordTreeLookRef() {
    if (!entry_ || --entry_->refs > 0) return;
    auto& registry = Registry();
    // The entry's own bucket is searched for this exact pointer, because other entries may share
    // its hash.
    for (auto [it, end] = registry.equal_range(entry_->hash); it != end; ++it) {
        if (it->second == entry_) {
            registry.erase(it);
            break;
        }
    }
    delete entry_;
}

const RecordTreeLook* RecordTreeLookRef::get() const { return entry_ ? &entry_->look : nullptr; }

// Look assumes a non-empty reference; Held checks for that first.
const RecordTreeLook& RecordTreeLookRef::Look() const { return entry_->look; }

std::size_t RecordTreeLookRef::InternedCount() { return Registry().size(); }

void RecordTreeLooks::SetImageList(const ImageList* images) {
    images_ = images;
    // Clearing looks_ drops only this tree's references; an interned entry lives on while any node
    // still holds it.
    pictures_.clear();
    looks_.clear();
}

const RecordTreeLooks::Picture& RecordTreeLooks::PictureOf(const std::string& image) {
    auto [it, added] = pictures_.try_emplace(image);
    if (added) {
        it->second.key = QString::fromStdString(image);
        // With no image list the icon stays a default, null QIcon.
        if (images_) it->second.icon = images_->Icon(image);
    }
    return it->second;
}

RecordTreeLook RecordTreeLooks::PictureOnly(const std::string& image) {
    const Picture& picture = PictureOf(image);
    RecordTreeLook look;
    look.image = picture.key;
    look.icon = picture.icon;
    look.held = RecordTreeLook::kImage | RecordTreeLook::kIcon;
    return look;
}

RecordTreeLookRef RecordTreeLooks::PictureLook(const std::string& image) {
    return RecordTreeLookRef::Intern(PictureOnly(image));
}

const RecordTreeLookRef& RecordTreeLooks::LookOf(const TreeNode& n) {
    const QFont& font = FontOf(n.bold);  // first: new fonts drop the looks made before
    LookKey key{n.image, n.tag, n.colour, n.bold};
    auto it = looks_.find(key);
    if (it != looks_.end()) return it->second;
    RecordTreeLook look = PictureOnly(n.image);
    look.tag = SharedTag(n.tag);
    look.foreground = BrushOf(n.colour);
    look.font = font;
    look.held |= RecordTreeLook::kTag | RecordTreeLook::kForeground | RecordTreeLook::kFont;
    // The returned reference points into looks_ and stays valid until FontOf or SetImageList
    // clears it.
    return looks_.emplace(std::move(key), RecordTreeLookRef::Intern(look)).first->second;
}

const QString& RecordTreeLooks::SharedTag(const std::string& tag) {
    auto [it, added] = tags_.try_emplace(tag);
    if (added) it->second = QString::fromStdString(tag);
    return it->second;
}

const QBrush& RecordTreeLooks::BrushOf(std::int32_t colour) {
    auto [it, added] = brushes_.try_emplace(colour);
    if (added) it->second = QBrush(qtplat::FromColorRef(static_cast<std::uint32_t>(colour)));
    return it->second;
}

const QFont& RecordTreeLooks::FontOf(bool bold) {
    // The fonts SetBold gives a new node, made again when the default
    // font has changed.
    if (const QFont base; base != fontBase_ || fonts_[0] == fonts_[1]) {
        fontBase_ = base;
        fonts_[0] = base;
        fonts_[0].setBold(false);
        fonts_[1] = base;
        fonts_[1].setBold(true);
        looks_.clear();
    }
    return fonts_[bold ? 1 : 0];
}
