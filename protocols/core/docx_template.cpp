/*
 * Opens a .docx package in memory, fills its legacy form fields, ActiveX check boxes and inline
 * pictures, and writes the package back as zip bytes. The constructor reads the zip entries and
 * finds the main part through _rels/.rels. It checks the main part's content type and parses the
 * main part, its relationships and [Content_Types].xml into the shared Parts state. Fillers edit
 * those trees, add new parts and set changed flags. package() then re-serializes only the flagged
 * parts and appends the added ones. fail keeps the first error, and each filler returns at once
 * when ok() is false.
 */
#include "protocols/core/docx_template.h"

#include "protocols/core/activex_checkbox.h"
#include "protocols/core/picture_info.h"
#include "protocols/core/zip_package.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Namespaces are matched by URI through NamespaceAt, never by prefix, so a template may bind them
// to any prefix.
constexpr const char *kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char *kWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char *kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char *kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char *kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char *kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char *kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char *kDocxMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// 64 << 20 bytes is 64 MiB. Both limits are checked against the file size before readAll, so a
// larger file is never read in.
constexpr qint64 kMaxTemplateSize = 64ll << 20;
constexpr qint64 kMaxPictureSize = 64ll << 20;
// English Metric Units per inch: a drawing's extent is its pixel count divided by dpi, times this.
constexpr double kEmuPerInch = 914400.0;

// Everything pugixml can keep: whitespace-only text (the blanks of a
// field's placeholder), the declaration, comments, processing instructions.
constexpr unsigned kParse = pugi::parse_full;

// Wraps a name in German low-high quotation marks for the messages.
QString Quoted(const QString &text)
{
    return QStringLiteral("\u201E%1\u201C").arg(text);
}

// For "w:t" the prefix is "w" and the local name "t". A name without a colon has an empty prefix
// and is entirely local.
std::string_view PrefixOf(std::string_view qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::string_view LocalOf(std::string_view qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The namespace a prefix stands for at a node: Word declares some on the
// root and others (drawing, picture) on inner elements.
std::string_view NamespaceAt(pugi::xml_node node, std::string_view prefix)
{
    // An empty prefix looks up the default namespace "xmlns". The walk stops at the nearest
    // ancestor that declares the prefix, as XML scoping does. If there is none, the empty result
    // makes Is fail.
    const std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (pugi::xml_node n = node; n; n = n.parent())
        if (n.type() == pugi::node_element)
            if (const pugi::xml_attribute a = n.attribute(attr.c_str()))
                return a.value();
    return {};
}

bool Is(pugi::xml_node node, const char *ns, std::string_view local)
{
    // The cheap local-name test comes first, and only then is the prefix resolved up through the
    // ancestors.
    if (node.type() != pugi::node_element || LocalOf(node.name()) != local)
        return false;
    return NamespaceAt(node, PrefixOf(node.name())) == ns;
}

// A name in the same prefix as `context` ("w:" + "t").
std::string Qualified(pugi::xml_node context, const char *local)
{
    const std::string_view prefix = PrefixOf(context.name());
    // New elements take the context's prefix, so they fall into the same namespace without a
    // declaration of their own.
    return prefix.empty() ? std::string(local) : std::string(prefix) + ':' + local;
}

// Looks at direct children only and returns the first match in order.
pugi::xml_node Child(pugi::xml_node parent, const char *ns, std::string_view local)
{
    for (pugi::xml_node c : parent.children())
        if (Is(c, ns, local))
            return c;
    return {};
}

// Next node in document order within `root`, not entering `node` when
// `skipChildren`.
pugi::xml_node Next(pugi::xml_node node, pugi::xml_node root, bool skipChildren = false)
{
    // Walks in pre-order: first children, then the next sibling of the node or of its nearest
    // ancestor below root. Reaching root returns null, so the walk never leaves the subtree.
    if (!skipChildren && node.first_child())
        return node.first_child();
    for (pugi::xml_node n = node; n && n != root; n = n.parent())
        if (n.next_sibling())
            return n.next_sibling();
    return {};
}

std::vector<pugi::xml_node> FindAll(pugi::xml_node root, const char *ns, std::string_view local)
{
    std::vector<pugi::xml_node> found;
    // Unlike FirstBelow, this also tests the root itself.
    for (pugi::xml_node n = root; n; n = Next(n, root)) {
        if (Is(n, ns, local))
            found.push_back(n);
    }
    return found;
}

// Walked in document order, not by recursion: a template's nesting must
// not decide how deep our stack grows.
pugi::xml_node FirstBelow(pugi::xml_node root, const char *ns, std::string_view local)
{
    for (pugi::xml_node n = Next(root, root); n; n = Next(n, root))
        if (Is(n, ns, local))
            return n;
    return {};
}

// Deeper than any document Word or LibreOffice writes (tables in tables stay
// far below); pugixml frees a removed subtree recursively, and the office
// converter would not load such a document either.
constexpr int kMaxDepth = 1000;

// Tracks depth while walking down and climbing back through sibling links, so the test needs no
// stack of its own. It returns true as soon as depth passes kMaxDepth.
bool TooDeep(const pugi::xml_document &doc)
{
    int depth = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            if (++depth > kMaxDepth)
                return true;
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n)
            n = n.next_sibling();
    }
    return false;
}

void SetAttribute(pugi::xml_node node, const std::string &name, const char *value)
{
    // Reuses an existing attribute of that name, so none is duplicated.
    pugi::xml_attribute a = node.attribute(name.c_str());
    if (!a)
        a = node.append_attribute(name.c_str());
    a.set_value(value);
}

// Collects pugixml's output into one QByteArray.
struct Writer : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

QByteArray Serialize(const pugi::xml_document &doc)
{
    Writer w;
    // format_raw adds no indentation, so whitespace stays as parsed. format_no_declaration only
    // drops the declaration pugixml would add. A declaration parsed from the part is a node and is
    // written again, so package() prepends one only for a relationships part it creates.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return w.out;
}

bool Parse(pugi::xml_document &doc, const QByteArray &bytes)
{
    // A part nested deeper than kMaxDepth is treated as unreadable, like one pugixml fails to
    // load.
    return doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParse, pugi::encoding_auto) && !TooDeep(doc);
}

QString FolderOf(const QString &part)
{
    // "word/document.xml" gives "word", and a name without a slash gives an empty folder.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

}  // namespace

DocumentStep DocumentStep::Text(const QString &field, const QString &text)
{
    DocumentStep s;
    s.kind = Kind::Text;
    s.field = field;
    s.text = text;
    return s;
}

DocumentStep DocumentStep::CheckBox(const QString &field, bool checked)
{
    DocumentStep s;
    s.kind = Kind::CheckBox;
    s.field = field;
    s.checked = checked;
    return s;
}

// n is the 1-based number of the picture in the template, and percent scales the picture's size at
// the file's dpi.
DocumentStep DocumentStep::Picture(int n, const QString &file, double percent)
{
    DocumentStep s;
    s.kind = Kind::Picture;
    s.picture = n;
    s.file = file;
    s.percent = percent;
    return s;
}

// Builds German advice on recreating a check box under the given name, with the field name quoted
// in the text.
QString CheckBoxRemedy(const QString &field)
{
    // In the words of LibreOffice's German menus.
    return QStringLiteral("Gef\u00FCllt wird ein Kontrollk\u00E4stchen, das so hei\u00DFt: ein Formular-Markierfeld "
                          "dieses Namens oder ein Kontrollk\u00E4stchen-Formularfeld, dessen Name oder Textmarke so "
                          "lautet. Abhilfe in LibreOffice: das K\u00E4stchen l\u00F6schen, an seiner Stelle \u00FCber "
                          "\u201EFormular\u201C > \u201EMarkierfeld\u201C ein neues einf\u00FCgen, ihm unter "
                          "\u201EFormular\u201C > \u201ESteuerelement-Eigenschaften\u201C > \u201EAllgemein\u201C > "
                          "\u201EName\u201C den Namen %1 geben und die Vorlage als .odt oder .ott speichern.")
        .arg(Quoted(field));
}

QString XmlSafeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate())
            continue;  // half a pair
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

// Holds the state all DocxTemplate methods share: the zip entries as read, the parts the filling
// adds, and the three parsed XML parts. The changed flags tell package() which of these to
// re-serialize.
struct DocxTemplate::Parts {
    std::vector<ZipEntry> entries;
    std::vector<ZipEntry> added;
    QString mainPart;    // "word/document.xml"
    QString relsPart;    // "word/_rels/document.xml.rels"
    QString typesPart;   // "[Content_Types].xml" as the package spells it
    pugi::xml_document document;
    pugi::xml_document rels;
    pugi::xml_document types;
    // False when the main part had no relationships part. package() then writes the one created in
    // the constructor, but only if something was added to it.
    bool relsExisted = false;
    bool documentChanged = false;
    bool relsChanged = false;
    bool typesChanged = false;
    // Counter for the names of new picture parts and their relationship ids. It only grows, so no
    // name is tried twice.
    int pictureCount = 0;

    // A part of the package, also one the filling added.
    ZipEntry *find(const QString &name)
    {
        // Compares case-insensitively, over the original entries and then the added ones, so a new
        // name is checked against both.
        for (std::vector<ZipEntry> *list : {&entries, &added})
            for (ZipEntry &e : *list)
                if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &e;
        return nullptr;
    }
    bool partExists(const QString &name) { return find(name) != nullptr; }

    // Returns the root w:document element, not w:body, so every search covers the whole main part.
    pugi::xml_node body() { return document.document_element(); }

    // The ffData of the form field of that name and the run that begins it.
    struct Field {
        // data is the w:ffData, and beginRun is its grandparent, the run that holds the begin
        // w:fldChar.
        pugi::xml_node data;
        pugi::xml_node beginRun;
    };
    // Found by the name in its field data, else by the bookmark of that
    // name, as Word's FormFields finds it: LibreOffice writes a check box's
    // name only into the bookmark, which it starts inside the field or right
    // behind its end, where Word puts it around the field.
    Field field(const QString &name)
    {
        const std::vector<Field> all = fields(name);
        // Returns the first match in document order, and setText fills only that one.
        return all.empty() ? Field() : all.front();
    }
    // Every field of that name in document order (a copied box keeps its
    // name), else the one its bookmark names.
    std::vector<Field> fields(const QString &name)
    {
        // One walk for all fields: filling leaves every field's data in place.
        if (!indexed) {
            // Keys are the case-folded w:val of each w:name, so lookups ignore case. The index is
            // built on the first lookup, and flattenTextFields clears it.
            for (pugi::xml_node data : FindAll(body(), kW, "ffData"))
                if (const pugi::xml_node nameNode = Child(data, kW, "name"))
                    byName[ValueOf(nameNode).toCaseFolded()].push_back(data);
            indexed = true;
        }
        std::vector<Field> found;
        const auto it = byName.find(name.toCaseFolded());
        // The bookmark fallback runs only when no field data carries the name, and it yields at
        // most one field.
        if (it != byName.end())
            for (pugi::xml_node data : it->second)
                found.push_back({data, data.parent().parent()});
        else if (const Field marked = byBookmark(name); marked.data)
            found.push_back(marked);
        return found;
    }
    // byName and indexed form the cache that fields() fills.
    std::map<QString, std::vector<pugi::xml_node>> byName;
    bool indexed = false;
    // Which box's name (case folded) a control part was filled for.
    std::map<QString, QString> controlOwner;
    // controlOwner maps a control part's name to the case-folded box name it was filled for.
    // controlCopies numbers the copies made for other names.
    int controlCopies = 0;

    // The override of a part in [Content_Types].xml copied for another part
    // (one the package names only by its extension needs none).
    void typeLike(const QString &part, const QString &copy)
    {
        // Only the first Override whose PartName matches "/" + part, ignoring case, is copied,
        // with its PartName changed to "/" + copy. If none matches, nothing changes.
        pugi::xml_node root = types.document_element();
        for (pugi::xml_node o : root.children())
            if (LocalOf(o.name()) == "Override"
                && QString::fromUtf8(o.attribute("PartName").value()).compare(u'/' + part, Qt::CaseInsensitive) == 0) {
                pugi::xml_node added = root.append_copy(o);
                added.attribute("PartName").set_value((u'/' + copy).toUtf8().constData());
                typesChanged = true;
                return;
            }
    }

    static QString ValueOf(pugi::xml_node node, const char *attribute = "val")
    {
        // The attribute takes the node's own prefix, so on w:name it reads w:val.
        return QString::fromUtf8(node.attribute(Qualified(node, attribute).c_str()).value());
    }

    // The ActiveX controls of that name (LibreOffice's own form controls
    // come so into a .docx; a copied one keeps the name).
    std::vector<pugi::xml_node> controls(const QString &name)
    {
        std::vector<pugi::xml_node> found;
        // Returns every w:control whose w:name matches, ignoring case, in document order.
        for (pugi::xml_node c : FindAll(body(), kW, "control"))
            if (ValueOf(c, "name").compare(name, Qt::CaseInsensitive) == 0)
                found.push_back(c);
        return found;
    }

    // The part a relationship of `source` leads to; empty when none.
    QString target(const QString &source, const pugi::xml_document &rels, const QString &id)
    {
        // The first relationship with that Id that is not External decides. A relative Target is
        // joined to the source's folder: from word/document.xml, "activeX/activeX1.xml" becomes
        // "word/activeX/activeX1.xml". A leading slash makes the target package-absolute. A path
        // that still climbs above the package root after cleanPath gives an empty result.
        for (pugi::xml_node rel : rels.document_element().children()) {
            if (QString::fromUtf8(rel.attribute("Id").value()) != id
                || QString::fromUtf8(rel.attribute("TargetMode").value()) == u"External")
                continue;
            const QString to = QString::fromUtf8(rel.attribute("Target").value());
            const QString folder = FolderOf(source);
            const QString path = to.startsWith(u'/') ? to.mid(1) : (folder.isEmpty() ? to : folder + u'/' + to);
            const QString clean = QDir::cleanPath(path);
            return clean.startsWith(QLatin1String("..")) ? QString() : clean;
        }
        return {};
    }

    Field byBookmark(const QString &name)
    {
        // Three cases are tried. A bookmark starting inside open fields takes the innermost one
        // that has field data. One starting right after a field's end, with only runs, run looks
        // and bookmarks in between, takes that field. Otherwise, a field beginning between the
        // bookmark's start and its matching end is taken.
        std::vector<pugi::xml_node> open;  // begin fldChars of the fields around the walk
        pugi::xml_node ended;              // a field's begin, until content follows its end
        QString bookmarkId;                // the bookmark started before its field
        bool inBookmark = false;
        const pugi::xml_node top = body();
        for (pugi::xml_node n = top; n; n = Next(n, top)) {
            if (Is(n, kW, "fldChar")) {
                const QString type = ValueOf(n, "fldCharType");
                // Any field mark closes the "right after the end" window.
                ended = {};
                if (type == u"begin") {
                    if (inBookmark && Child(n, kW, "ffData"))
                        return {Child(n, kW, "ffData"), n.parent()};
                    open.push_back(n);
                } else if (type == u"end" && !open.empty()) {
                    ended = open.back();
                    open.pop_back();
                }
            } else if (Is(n, kW, "bookmarkStart") && ValueOf(n, "name").compare(name, Qt::CaseInsensitive) == 0) {
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (const pugi::xml_node data = Child(*it, kW, "ffData"))
                        return {data, it->parent()};
                // Child of a null node is null, so when no field has just ended this finds
                // nothing.
                if (const pugi::xml_node data = Child(ended, kW, "ffData"))
                    return {data, ended.parent()};
                inBookmark = true;
                // The id pairs this start with its own bookmarkEnd.
                bookmarkId = ValueOf(n, "id");
            } else if (inBookmark && Is(n, kW, "bookmarkEnd") && ValueOf(n, "id") == bookmarkId) {
                inBookmark = false;
            } else if (ended && n.type() == pugi::node_element && !Is(n, kW, "r") && !Is(n, kW, "rPr")
                       && !Is(n, kW, "bookmarkStart") && !Is(n, kW, "bookmarkEnd")
                       && !Is(n.parent(), kW, "rPr")) {
                ended = {};  // content after the field: a bookmark there is not the field's
            }
        }
        return {};
    }
};

// Each failing check records its message and returns, which leaves ok() false. The checks follow
// the package's order: zip, content types, root relationships, the main part and its type, its
// XML, and its relationships.
DocxTemplate::DocxTemplate(const QString &path) : parts_(std::make_unique<Parts>())
{
    QFile file(path);
    if (!file.exists()) {
        fail(QStringLiteral("Vorlage nicht gefunden"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Vorlage nicht lesbar (%1)").arg(file.errorString()));
        return;
    }
    if (file.size() > kMaxTemplateSize) {
        fail(QStringLiteral("Vorlage ist zu gro\u00DF"));
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString notDocx = QStringLiteral("keine Word-Vorlage (.docx): %1");
    // Every zip file starts with the local header signature PK\x03\x04, so other files are
    // rejected before unzipping.
    if (!bytes.startsWith("PK\x03\x04")) {
        fail(notDocx.arg(QStringLiteral("kein Zip-Archiv")));
        return;
    }
    QString why;
    std::optional<std::vector<ZipEntry>> entries = ReadZip(bytes, &why);
    if (!entries) {
        fail(notDocx.arg(why));
        return;
    }
    Parts &p = *parts_;
    p.entries = std::move(*entries);

    const ZipEntry *types = p.find(QStringLiteral("[Content_Types].xml"));
    const ZipEntry *rootRels = p.find(QStringLiteral("_rels/.rels"));
    pugi::xml_document rootRelsDoc;
    if (!types || !rootRels || !Parse(p.types, types->data) || !Parse(rootRelsDoc, rootRels->data)) {
        fail(notDocx.arg(QStringLiteral("Paketbeschreibung fehlt")));
        return;
    }
    p.typesPart = types->name;
    // When several officeDocument relationships exist, the last one wins. Targets may be
    // package-absolute, so the leading slashes are stripped below.
    for (pugi::xml_node rel : rootRelsDoc.document_element().children())
        if (Is(rel, kRelsNs, "Relationship") && std::strcmp(rel.attribute("Type").value(), kOfficeDocument) == 0)
            p.mainPart = QString::fromUtf8(rel.attribute("Target").value());
    while (p.mainPart.startsWith(u'/'))
        p.mainPart.remove(0, 1);
    const ZipEntry *main = p.mainPart.isEmpty() ? nullptr : p.find(p.mainPart);
    if (!main) {
        fail(notDocx.arg(QStringLiteral("Hauptdokument fehlt")));
        return;
    }
    // The stored spelling is kept because package() compares names exactly when it swaps in
    // re-serialized parts. typesPart and relsPart follow the same rule.
    p.mainPart = main->name;
    bool isDocx = false;
    // The main part needs an Override with the WordprocessingML main content type. A part typed
    // only through a Default fails this check.
    for (pugi::xml_node o : p.types.document_element().children())
        if (LocalOf(o.name()) == "Override"
            && QString::fromUtf8(o.attribute("PartName").value()).compare(u'/' + p.mainPart, Qt::CaseInsensitive) == 0)
            isDocx = std::strcmp(o.attribute("ContentType").value(), kDocxMain) == 0;
    if (!isDocx) {
        fail(notDocx.arg(QStringLiteral("Hauptdokument ist kein Word-Dokument")));
        return;
    }
    // Loaded directly rather than through Parse, so the message can carry pugixml's description.
    const pugi::xml_parse_result parsed =
        p.document.load_buffer(main->data.constData(), size_t(main->data.size()), kParse, pugi::encoding_auto);
    if (!parsed || !Is(p.document.document_element(), kW, "document")) {
        fail(notDocx.arg(QStringLiteral("Hauptdokument nicht lesbar (%1)").arg(QString::fromUtf8(parsed.description()))));
        return;
    }
    if (TooDeep(p.document)) {
        fail(notDocx.arg(QStringLiteral("Hauptdokument ist mehr als %1 Ebenen tief verschachtelt").arg(kMaxDepth)));
        return;
    }
    const QString folder = FolderOf(p.mainPart);
    // "word/document.xml" gives "word/_rels/document.xml.rels", and a main part at the package
    // root gives "_rels/document.xml.rels".
    p.relsPart = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/")
                 + p.mainPart.mid(folder.isEmpty() ? 0 : folder.size() + 1) + QStringLiteral(".rels");
    if (const ZipEntry *rels = p.find(p.relsPart)) {
        p.relsPart = rels->name;
        p.relsExisted = true;
        if (!Parse(p.rels, rels->data)) {
            fail(notDocx.arg(QStringLiteral("Beziehungen des Hauptdokuments nicht lesbar")));
            return;
        }
    } else {
        // A template without main relationships gets an empty Relationships root. It reaches the
        // package only when a picture or control copy adds to it.
        pugi::xml_node root = p.rels.append_child("Relationships");
        root.append_attribute("xmlns") = kRelsNs;
    }
}

DocxTemplate::~DocxTemplate() = default;

void DocxTemplate::fail(const QString &why)
{
    // Only the first message is kept, so the error reported is the one that stopped the filling.
    if (error_.isEmpty())
        error_ = why;
}

// Fills the first field of that name. It finds the field's own separator and end, removes the old
// result except for pure marks, and writes the text into one new run. That run keeps the old
// result's look, or the begin run's look when the result has none.
void DocxTemplate::setText(const QString &fieldName, const QString &text)
{
    if (!ok())
        return;
    Parts &p = *parts_;
    const Parts::Field f = p.field(fieldName);
    if (!f.data) {
        fail(QStringLiteral("Feld %1 fehlt in der Vorlage").arg(Quoted(fieldName)));
        return;
    }
    // The field must be a text form field whose begin mark sits in a w:r.
    if (!Child(f.data, kW, "textInput") || !Is(f.beginRun, kW, "r")) {
        fail(QStringLiteral("Feld %1 ist kein Textfeld").arg(Quoted(fieldName)));
        return;
    }
    // The field's own separator and end: nested fields in between are skipped.
    pugi::xml_node separate, end;
    int depth = 0;
    const pugi::xml_node top = p.body();
    // The walk starts behind the begin run's subtree, and depth counts nested fields. For begin A,
    // begin B, end B, separate A, end A, it finds A's separator and end, because B's end only
    // brings depth from 1 back to 0.
    for (pugi::xml_node n = Next(f.beginRun, top, true); n && !end; n = Next(n, top)) {
        if (!Is(n, kW, "fldChar"))
            continue;
        const std::string_view type = n.attribute(Qualified(n, "fldCharType").c_str()).value();
        if (type == "begin")
            ++depth;
        else if (type == "separate" && depth == 0)
            separate = n;
        else if (type == "end" && depth-- == 0)
            end = n;
    }
    const pugi::xml_node endRun = end.parent();
    // The separator's run must share the end run's container, because the old result is removed as
    // the siblings between them.
    if (!end || !Is(endRun, kW, "r") || (separate && separate.parent().parent() != endRun.parent())) {
        fail(QStringLiteral("Feld %1 ist in der Vorlage unvollst\u00E4ndig").arg(Quoted(fieldName)));
        return;
    }
    pugi::xml_node container = endRun.parent();
    const std::string runName = Qualified(endRun, "r");
    pugi::xml_node runProperties = Child(f.beginRun, kW, "rPr");
    // The rPr to keep belongs to a run that is about to be removed, so a copy is held in this
    // separate document first.
    pugi::xml_document look;  // holds the old result's look while that result goes
    pugi::xml_node resultRun;
    if (separate) {
        const pugi::xml_node separateRun = separate.parent();
        // The new result keeps the old result's look.
        for (pugi::xml_node n = separateRun.next_sibling(); n && n != endRun; n = n.next_sibling())
            if (Is(n, kW, "r")) {
                // Only the first result run counts. If it has no rPr, the begin run's look stays.
                if (const pugi::xml_node props = Child(n, kW, "rPr"))
                    runProperties = props;
                break;
            }
        if (runProperties)
            runProperties = look.append_copy(runProperties);
        // The old result goes; marks that only point into the text stay.
        for (pugi::xml_node n = separateRun.next_sibling(); n && n != endRun;) {
            const pugi::xml_node next = n.next_sibling();
            static const std::string_view keep[] = {"bookmarkStart", "bookmarkEnd", "proofErr", "permStart",
                                                    "permEnd", "commentRangeStart", "commentRangeEnd"};
            if (std::find(std::begin(keep), std::end(keep), LocalOf(n.name())) == std::end(keep))
                container.remove_child(n);
            n = next;
        }
        // The new run goes right behind the separator, ahead of any kept bookmark or comment
        // marks.
        resultRun = container.insert_child_after(runName.c_str(), separateRun);
    } else {
        // A field without a separator gets one, in its own run before the end, and then the result
        // run is placed between them.
        pugi::xml_node separateRun = container.insert_child_before(runName.c_str(), endRun);
        separateRun.append_child(Qualified(endRun, "fldChar").c_str())
            .append_attribute(Qualified(endRun, "fldCharType").c_str()) = "separate";
        resultRun = container.insert_child_before(runName.c_str(), endRun);
    }
    if (runProperties)
        resultRun.append_copy(runProperties);

    pugi::xml_node run = resultRun;
    QString pending;
    auto flush = [&]() {
        if (pending.isEmpty())
            return;
        pugi::xml_node t = run.append_child(Qualified(run, "t").c_str());
        // With xml:space="preserve", leading, trailing and repeated spaces of the text survive.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(pending.toUtf8().constData());
        pending.clear();
    };
    const QString safe = XmlSafeText(text);
    // Tabs become w:tab and line breaks become w:br inside the same run. CR LF counts as one
    // break, so "a\r\nb" gives text "a", one break, then text "b".
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const QChar c = safe.at(i);
        if (c == u'\t') {
            flush();
            run.append_child(Qualified(run, "tab").c_str());
        } else if (c == u'\r' || c == u'\n') {
            flush();
            run.append_child(Qualified(run, "br").c_str());
            if (c == u'\r' && i + 1 < safe.size() && safe.at(i + 1) == u'\n')
                ++i;
        } else {
            pending += c;
        }
    }
    flush();
    // Set even for empty text, because the old result has already been removed.
    p.documentChanged = true;
}

// Every legacy box of the name is checked to be a check box before any is changed, so a same-named
// text field leaves all boxes untouched. ActiveX controls of the name are filled afterwards.
void DocxTemplate::setCheckBox(const QString &fieldName, bool checked)
{
    if (!ok())
        return;
    // Every box of the name: a box copied in the template is set as well.
    Parts &p = *parts_;
    const std::vector<Parts::Field> found = p.fields(fieldName);
    const std::vector<pugi::xml_node> controls = p.controls(fieldName);
    if (found.empty() && controls.empty()) {
        fail(QStringLiteral("Feld %1 fehlt in der Vorlage").arg(Quoted(fieldName)));
        return;
    }
    std::vector<pugi::xml_node> boxes;
    for (const Parts::Field &f : found) {
        boxes.push_back(Child(f.data, kW, "checkBox"));
        if (!boxes.back()) {
            fail(QStringLiteral("Feld %1 ist kein Kontrollk\u00E4stchen").arg(Quoted(fieldName)));
            return;
        }
    }
    for (pugi::xml_node box : boxes) {
        pugi::xml_node state = Child(box, kW, "checked");
        if (!state)
            state = box.append_child(Qualified(box, "checked").c_str());  // last in its sequence
        // Writes "1" or "0" into the w:val of w:checked.
        SetAttribute(state, Qualified(state, "val"), checked ? "1" : "0");
        p.documentChanged = true;
    }
    for (pugi::xml_node control : controls)
        setControlCheckBox(control, fieldName, checked);
}

// Follows the control's r:id through the main relationships to its control part, then checks the
// part's class id and storage kind. It then follows that part's own relationships to the binary
// data and has SetActiveXCheckBoxValue change a copy of the bytes. Nothing is stored before that
// succeeds.
void DocxTemplate::setControlCheckBox(pugi::xml_node control, const QString &fieldName, bool checked)
{
    if (!ok())
        return;
    Parts &p = *parts_;
    const QString broken = QStringLiteral("Kontrollk\u00E4stchen %1 der Vorlage ist unvollst\u00E4ndig").arg(Quoted(fieldName));
    QString id;
    // If several r:id attributes are present, the last one in the relationships namespace wins.
    for (pugi::xml_attribute a : control.attributes())
        if (LocalOf(a.name()) == "id" && NamespaceAt(control, PrefixOf(a.name())) == kR)
            id = QString::fromUtf8(a.value());
    const QString ocxPart = p.target(p.mainPart, p.rels, id);
    ZipEntry *ocx = ocxPart.isEmpty() ? nullptr : p.find(ocxPart);
    pugi::xml_document ocxXml;
    if (!ocx || !Parse(ocxXml, ocx->data)) {
        fail(broken);
        return;
    }
    const pugi::xml_node root = ocxXml.document_element();
    QString classId, persistence, dataId;
    for (pugi::xml_attribute a : root.attributes()) {
        if (LocalOf(a.name()) == "classid")
            classId = QString::fromUtf8(a.value());
        else if (LocalOf(a.name()) == "persistence")
            persistence = QString::fromUtf8(a.value());
        else if (LocalOf(a.name()) == "id" && NamespaceAt(root, PrefixOf(a.name())) == kR)
            dataId = QString::fromUtf8(a.value());
    }
    if (classId.compare(QLatin1String(kFormsCheckBoxClassId), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("Feld %1 ist kein Kontrollk\u00E4stchen").arg(Quoted(fieldName)));
        return;
    }
    if (persistence != u"persistStorage") {
        fail(QStringLiteral("Kontrollk\u00E4stchen %1: Speicherart %2 wird nicht unterst\u00FCtzt")
                 .arg(Quoted(fieldName), Quoted(persistence)));
        return;
    }
    // The control part's relationships sit in _rels beside it: word/activeX/activeX1.xml has
    // word/activeX/_rels/activeX1.xml.rels.
    const QString ocxRelsPart = FolderOf(ocx->name) + QStringLiteral("/_rels/")
                                + ocx->name.mid(FolderOf(ocx->name).size() + 1) + QStringLiteral(".rels");
    const ZipEntry *ocxRels = p.find(ocxRelsPart);
    pugi::xml_document rels;
    if (!ocxRels || !Parse(rels, ocxRels->data)) {
        fail(broken);
        return;
    }
    const QString dataPart = p.target(ocx->name, rels, dataId);
    ZipEntry *data = dataPart.isEmpty() ? nullptr : p.find(dataPart);
    if (!data) {
        fail(broken);
        return;
    }
    QByteArray bytes = data->data;
    const QString why = SetActiveXCheckBoxValue(bytes, checked);
    if (!why.isEmpty()) {
        fail(QStringLiteral("Kontrollk\u00E4stchen %1: %2").arg(Quoted(fieldName), why));
        return;
    }
    const QString owner = fieldName.toCaseFolded();
    // The first box to fill a part claims it, and the same name filling it again writes in place.
    const auto [filled, first] = p.controlOwner.try_emplace(ocx->name, owner);
    if (first || filled->second == owner) {
        data->data = bytes;
        return;
    }
    // The part was filled for a box of another name (a box in a text frame
    // may come with another's control part): this box gets a copy of its
    // own, so that each shows the state asked for its name.
    const QString folder = FolderOf(ocx->name);
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    QString copy, copyData;
    // Numbers are tried until both names are free, for example activeXFilled1.xml and
    // activeXFilled1.bin in the control part's folder.
    do {
        ++p.controlCopies;
        copy = prefix + QStringLiteral("activeXFilled%1.xml").arg(p.controlCopies);
        copyData = prefix + QStringLiteral("activeXFilled%1.bin").arg(p.controlCopies);
    } while (p.partExists(copy) || p.partExists(copyData));
    const QString copyRels = prefix + QStringLiteral("_rels/") + copy.mid(prefix.size()) + QStringLiteral(".rels");
    // The relationships parsed from the original part are changed only in this local document,
    // which is saved as the copy's relationships. The original part still points to its own data.
    for (pugi::xml_node rel : rels.document_element().children())
        if (QString::fromUtf8(rel.attribute("Id").value()) == dataId)
            rel.attribute("Target").set_value(copyData.mid(prefix.size()).toUtf8().constData());
    // Each new part gets the content-type override of the part it copies.
    p.typeLike(ocx->name, copy);
    p.typeLike(ocxRels->name, copyRels);
    p.typeLike(data->name, copyData);
    // The control part itself is copied unchanged. Its r:id now resolves through the copied
    // relationships to copyData.
    const QByteArray ocxBytes = ocx->data;
    p.added.push_back({copy, ocxBytes});
    p.added.push_back({copyRels, Serialize(rels)});
    p.added.push_back({copyData, bytes});
    p.controlOwner[copy] = owner;

    // The new main relationship takes the Type of the control's old one. Its id must be unused
    // among the main relationships and is counted up from controlCopies.
    QSet<QString> ids;
    QString type;
    for (pugi::xml_node rel : p.rels.document_element().children()) {
        ids.insert(QString::fromUtf8(rel.attribute("Id").value()));
        if (QString::fromUtf8(rel.attribute("Id").value()) == id)
            type = QString::fromUtf8(rel.attribute("Type").value());
    }
    QString copyId;
    for (int k = p.controlCopies; copyId.isEmpty() || ids.contains(copyId); ++k)
        copyId = QStringLiteral("rIdFilledControl%1").arg(k);
    const QString mainFolder = FolderOf(p.mainPart);
    // The target is relative to the main part's folder when the copy lies below it, for example
    // "activeX/activeXFilled1.xml". Otherwise it is package-absolute, with a leading slash.
    const QString target = !mainFolder.isEmpty() && copy.startsWith(mainFolder + u'/') ? copy.mid(mainFolder.size() + 1)
                                                                                         : u'/' + copy;
    pugi::xml_node rel = p.rels.document_element().append_child(
        Qualified(p.rels.document_element(), "Relationship").c_str());
    rel.append_attribute("Id") = copyId.toUtf8().constData();
    rel.append_attribute("Type") = type.toUtf8().constData();
    rel.append_attribute("Target") = target.toUtf8().constData();
    p.relsChanged = true;
    // Only this w:control is repointed to the copy; other controls keep using the original part.
    for (pugi::xml_attribute a : control.attributes())
        if (LocalOf(a.name()) == "id" && NamespaceAt(control, PrefixOf(a.name())) == kR)
            a.set_value(copyId.toUtf8().constData());
    p.documentChanged = true;
}

// Replaces the n-th inline picture. It reads and checks the file, then adds it as a new media part
// with its own relationship and, if needed, a Default content type. Finally it points the
// picture's blip at that part and sets the drawing size from the picture's pixels and dpi.
void DocxTemplate::replacePicture(int n, const QString &pictureFile, double percent)
{
    if (!ok())
        return;
    Parts &p = *parts_;
    QFile file(pictureFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureSize) {
        fail(QStringLiteral("Bilddatei %1 nicht lesbar").arg(Quoted(pictureFile)));
        return;
    }
    const QByteArray bytes = file.readAll();
    const std::optional<PictureInfo> info = ReadPictureInfo(bytes);
    if (!info) {
        fail(QStringLiteral("Bilddatei %1 ist kein BMP- oder PNG-Bild").arg(Quoted(pictureFile)));
        return;
    }
    // NaN, infinities, zero and negative sizes are refused before any part is added.
    if (!std::isfinite(percent) || percent <= 0) {
        fail(QStringLiteral("Bildgr\u00F6\u00DFe %1 % ist ung\u00FCltig").arg(percent));
        return;
    }
    // n counts wp:inline drawings only, in document order.
    const std::vector<pugi::xml_node> inlines = FindAll(p.body(), kWp, "inline");
    if (n < 1 || n > int(inlines.size())) {
        fail(QStringLiteral("Bild %1 fehlt in der Vorlage (sie hat %2)").arg(n).arg(inlines.size()));
        return;
    }
    const pugi::xml_node shape = inlines[size_t(n - 1)];
    pugi::xml_node blip = FirstBelow(shape, kA, "blip");
    if (!blip) {
        fail(QStringLiteral("Bild %1 der Vorlage ist kein Bild").arg(n));
        return;
    }

    // A new part beside the old one; the old stays, unreferenced.
    QString target, part;
    const QString folder = FolderOf(p.mainPart);
    // With the main part in word/, the first PNG becomes word/media/filled1.png, and its Target is
    // media/filled1.png.
    do {
        ++p.pictureCount;
        target = QStringLiteral("media/filled%1.%2").arg(p.pictureCount).arg(info->extension);
        part = (folder.isEmpty() ? QString() : folder + u'/') + target;
    } while (p.partExists(part));
    QSet<QString> ids;
    for (pugi::xml_node rel : p.rels.document_element().children())
        ids.insert(QString::fromUtf8(rel.attribute("Id").value()));
    QString id;
    // The id counts up from pictureCount until it is unused, for example rIdFilled1.
    for (int k = p.pictureCount; id.isEmpty() || ids.contains(id); ++k)
        id = QStringLiteral("rIdFilled%1").arg(k);
    p.added.push_back({part, bytes});

    pugi::xml_node rel = p.rels.document_element().append_child(
        Qualified(p.rels.document_element(), "Relationship").c_str());
    rel.append_attribute("Id") = id.toUtf8().constData();
    rel.append_attribute("Type") = kImageRel;
    rel.append_attribute("Target") = target.toUtf8().constData();
    p.relsChanged = true;

    // A Default for the extension is added only when none exists, comparing case-insensitively.
    bool typed = false;
    for (pugi::xml_node d : p.types.document_element().children())
        if (LocalOf(d.name()) == "Default"
            && QString::fromUtf8(d.attribute("Extension").value()).compare(info->extension, Qt::CaseInsensitive) == 0)
            typed = true;
    if (!typed) {
        pugi::xml_node root = p.types.document_element();
        pugi::xml_node d = root.prepend_child(Qualified(root, "Default").c_str());
        d.append_attribute("Extension") = info->extension.toUtf8().constData();
        d.append_attribute("ContentType") = info->contentType.toUtf8().constData();
        p.typesChanged = true;
    }

    // A fresh picture: no crop, no effects or alternatives of the placeholder.
    while (blip.first_child())
        blip.remove_child(blip.first_child());
    if (pugi::xml_node crop = FirstBelow(shape, kA, "srcRect"))
        crop.parent().remove_child(crop);
    // The last r:embed or r:link attribute is reused. A link is turned into an embed with the same
    // prefix, because the new part lies inside the package.
    pugi::xml_attribute reference;
    for (pugi::xml_attribute a : blip.attributes())
        if ((LocalOf(a.name()) == "embed" || LocalOf(a.name()) == "link") && NamespaceAt(blip, PrefixOf(a.name())) == kR)
            reference = a;
    if (reference) {
        const std::string prefix(PrefixOf(reference.name()));
        if (LocalOf(reference.name()) == "link") {
            blip.remove_attribute(reference);
            reference = blip.append_attribute((prefix + ":embed").c_str());
        }
    } else {
        fail(QStringLiteral("Bild %1 der Vorlage ist kein eingebettetes Bild").arg(n));
        return;
    }
    reference.set_value(id.toUtf8().constData());

    // A 400 by 300 pixel picture at 96 dpi and 50 percent gives cx = llround(400 / 96 * 457200) =
    // 1905000 and cy = 1428750 EMU.
    const double scale = percent / 100.0 * kEmuPerInch;
    const std::string cx = std::to_string(std::llround(info->width / info->dpiX * scale));
    const std::string cy = std::to_string(std::llround(info->height / info->dpiY * scale));
    // Both the inline extent and the picture shape's own transform get the size, so the two agree.
    // Each is skipped when it is absent.
    if (pugi::xml_node extent = Child(shape, kWp, "extent")) {
        extent.attribute("cx").set_value(cx.c_str());
        extent.attribute("cy").set_value(cy.c_str());
    }
    if (pugi::xml_node xfrm = FirstBelow(shape, kA, "xfrm")) {
        if (pugi::xml_node ext = Child(xfrm, kA, "ext")) {
            ext.attribute("cx").set_value(cx.c_str());
            ext.attribute("cy").set_value(cy.c_str());
        }
    }
    p.documentChanged = true;
}

// Turns each simple text form field into plain runs. It removes the begin run, any instruction
// runs, the separator run and the end run, and keeps the result runs and non-run marks such as
// bookmarks. Fields that hold a nested field, or whose mark runs carry other content, stay as they
// are.
void DocxTemplate::flattenTextFields()
{
    if (!ok())
        return;
    Parts &p = *parts_;
    auto fieldChar = [](pugi::xml_node run) {
        return Is(run, kW, "r") ? Child(run, kW, "fldChar") : pugi::xml_node();
    };
    // A run that is nothing but a field's marks, instruction and look.
    auto onlyMarks = [](pugi::xml_node run) {
        for (pugi::xml_node c : run.children())
            if (c.type() == pugi::node_element && !Is(c, kW, "rPr") && !Is(c, kW, "fldChar") && !Is(c, kW, "instrText"))
                return false;
        return true;
    };
    for (pugi::xml_node data : FindAll(p.body(), kW, "ffData")) {
        const pugi::xml_node beginRun = data.parent().parent();
        // Only text fields whose begin run holds nothing but marks qualify.
        if (!Child(data, kW, "textInput") || !Is(beginRun, kW, "r") || !onlyMarks(beginRun))
            continue;
        pugi::xml_node separateRun, endRun;
        bool plain = true;
        for (pugi::xml_node n = beginRun.next_sibling(); n && plain && !endRun; n = n.next_sibling()) {
            const pugi::xml_node mark = fieldChar(n);
            if (!mark) {
                // Before the separator only the instruction may stand.
                if (!separateRun && Is(n, kW, "r") && !onlyMarks(n))
                    plain = false;
                continue;
            }
            const std::string_view type = mark.attribute(Qualified(mark, "fldCharType").c_str()).value();
            // A nested begin, or a mark run that carries more than marks, keeps the whole field as
            // it is.
            if (type == "begin" || !onlyMarks(n))
                plain = false;
            else if (type == "separate")
                separateRun = n;
            else if (type == "end")
                endRun = n;
        }
        if (!plain || !separateRun || !endRun)
            continue;
        pugi::xml_node container = beginRun.parent();
        for (pugi::xml_node n = beginRun; n;) {
            const pugi::xml_node next = n.next_sibling();
            const bool last = n == separateRun;
            // Removal stops after the separator run, so the result runs that follow are kept.
            if (Is(n, kW, "r"))
                container.remove_child(n);  // marks and instruction; bookmarks stay
            if (last)
                break;
            n = next;
        }
        // The end run lies past the loop's stop, so it is removed on its own.
        container.remove_child(endRun);
        p.documentChanged = true;
    }
    // Removed fields must not be found by name again, so the index is rebuilt on the next lookup.
    p.byName.clear();
    p.indexed = false;
}

void DocxTemplate::apply(const DocumentStep &step)
{
    // Each kind maps to one filler. Errors are reported through fail and ok(), not through a
    // return value.
    switch (step.kind) {
    case DocumentStep::Kind::Text:
        setText(step.field, step.text);
        break;
    case DocumentStep::Kind::CheckBox:
        setCheckBox(step.field, step.checked);
        break;
    case DocumentStep::Kind::Picture:
        replacePicture(step.picture, step.file, step.percent);
        break;
    }
}

QByteArray DocxTemplate::package()
{
    // A failed template yields an empty array.
    if (!ok())
        return {};
    Parts &p = *parts_;
    std::vector<ZipEntry> out;
    out.reserve(p.entries.size() + p.added.size() + 1);
    // Entries keep their original order. Only the changed XML parts are replaced by their
    // serialized trees, matched by exact name.
    for (const ZipEntry &e : p.entries) {
        if (p.documentChanged && e.name == p.mainPart)
            out.push_back({e.name, Serialize(p.document)});
        else if (p.relsChanged && e.name == p.relsPart)
            out.push_back({e.name, Serialize(p.rels)});
        else if (p.typesChanged && e.name == p.typesPart)
            out.push_back({e.name, Serialize(p.types)});
        else
            out.push_back(e);
    }
    if (p.relsChanged && !p.relsExisted) {
        // A relationships part created here gets an explicit XML declaration, because Serialize
        // writes none for a tree that never had one.
        QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\r\n";
        out.push_back({p.relsPart, rels + Serialize(p.rels)});
    }
    // Added parts follow all the original ones, in the order they were added.
    for (const ZipEntry &e : p.added)
        out.push_back(e);
    QString why;
    QByteArray bytes = WriteZip(out, &why);
    // An empty result from WriteZip counts as failure, with its reason recorded as the error.
    if (bytes.isEmpty())
        fail(why);
    return bytes;
}
