#pragma once
// What a record node shows beside its key and text: its tag, image key,
// picture, text colour and font. Most nodes of a tree show one of a handful of
// such looks, so a node holds a counted reference to one interned copy of its
// look (one pointer) where five members of its own would cost 80 bytes a
// node. A look is never changed once interned: a node whose value changes
// takes the look that has the new value, made when no node has it yet.
//
// Interned looks are shared by every tree of the program; they are made and
// dropped on the GUI thread only, as the nodes that hold them.
//
// RecordTreeLooks below is what one tree makes its nodes' looks with.
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class ImageList;
struct TreeNode;

struct RecordTreeLook {
    // The parts a look holds; a part it does not hold keeps its default
    // value, so that looks holding the same values are equal.
    enum Part : std::uint8_t { kTag = 1, kImage = 2, kIcon = 4, kForeground = 8, kFont = 16 };

    QString tag;
    QString image;
    QIcon icon;
    QBrush foreground;
    QFont font;
    std::uint8_t held = 0;

    // Equal values, read back alike: strings equal and both null or not,
    // pictures of the same contents, fonts equal in what they set.
    bool operator==(const RecordTreeLook& other) const;
};

// A counted reference to an interned look; the empty reference holds no part.
class RecordTreeLookRef {
public:
    RecordTreeLookRef() = default;
    // The interned look equal to `look`, made if there is none.
    static RecordTreeLookRef Intern(const RecordTreeLook& look);

    RecordTreeLookRef(const RecordTreeLookRef& other) noexcept;
    RecordTreeLookRef(RecordTreeLookRef&& other) noexcept;
    RecordTreeLookRef& operator=(RecordTreeLookRef other) noexcept;
    ~RecordTreeLookRef();

    // The look, or nullptr for the empty reference.
    const RecordTreeLook* get() const;
    std::uint8_t Held() const { return entry_ ? Look().held : 0; }
    // The number of interned looks, for tests.
    static std::size_t InternedCount();

    struct Entry;  // an interned look with its count of references

private:
    explicit RecordTreeLookRef(Entry* entry) : entry_(entry) {}
    const RecordTreeLook& Look() const;

    Entry* entry_ = nullptr;
};

// The looks one tree gives its nodes, interned. A fill of 100,000 nodes meets
// a handful of pictures, tags, colours and weights: each value is made once
// and kept here, and so is the interned look of each combination, so that a
// node costs one look-up and a counted reference. Made and used on the GUI
// thread only, as the tree that holds it.
class RecordTreeLooks {
public:
    // The text of an image key and its picture, as a node shows them.
    struct Picture {
        QString key;
        QIcon icon;
    };

    // The pictures the image keys name (none: no key has one). What was
    // made with the list before is dropped.
    void SetImageList(const ImageList* images);
    const Picture& PictureOf(const std::string& image);
    // The look of a node that shows just an image key and its picture.
    RecordTreeLookRef PictureLook(const std::string& image);
    // The whole look of a node of the core's tree: picture, tag, colour and
    // weight, in the default font of the moment.
    const RecordTreeLookRef& LookOf(const TreeNode& node);

private:
    struct LookKey {
        std::string image;
        std::string tag;
        std::int32_t colour;
        bool bold;
        bool operator==(const LookKey&) const = default;
    };
    struct LookKeyHash {
        std::size_t operator()(const LookKey& k) const {
            const std::hash<std::string> h;
            return h(k.image) ^ (h(k.tag) << 1) ^ (static_cast<std::size_t>(k.colour) << 2) ^ k.bold;
        }
    };
    RecordTreeLook PictureOnly(const std::string& image);
    const QString& SharedTag(const std::string& tag);
    const QBrush& BrushOf(std::int32_t colour);
    const QFont& FontOf(bool bold);

    const ImageList* images_ = nullptr;
    std::unordered_map<std::string, Picture> pictures_;
    std::unordered_map<std::string, QString> tags_;
    std::unordered_map<std::int32_t, QBrush> brushes_;
    QFont fontBase_;  // the default font the two below were made from
    QFont fonts_[2];  // plain, bold
    std::unordered_map<LookKey, RecordTreeLookRef, LookKeyHash> looks_;  // made with these pictures and fonts
};
