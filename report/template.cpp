/*
 * Turns the XML form of a report into a tree of pages, bands and objects, and searches and copies
 * that tree. Parse checks the document's size, root and version, then makes two passes over the
 * root's children: the first collects the styles, the second builds the pages, whose text objects
 * start from those styles. A fault at any depth raises EReportError naming the source, so the
 * caller gets a whole template or none. Clone rebuilds the tree node by node, because bands own
 * their objects through unique_ptr and each object points back to its band.
 */
#include "report/template.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>

#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace report {

namespace {

constexpr const char* kRoot = "VestrelReport";
constexpr int kVersion = 1;

struct DocDeleter {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// An absent attribute and an empty one both return an empty string; callers that must tell them
// apart pass `present`. libxml2 hands out an allocated copy, hence the xmlFree.
std::string Attr(xmlNode* n, const char* name, bool* present = nullptr) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (present) *present = v != nullptr;
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// The node type is tested first because libxml2 names its text nodes "text", which would match
// <Text> in this case-insensitive comparison.
bool Is(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && rtl::SameText(reinterpret_cast<const char*>(n->name), name);
}

// Joins the text of the node and all its descendants, with entities resolved. The result is an
// allocated copy that must be freed here.
std::string NodeText(xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// Holds what one Parse call shares: the source name for messages and the styles read so far.
// ReadStyles must run before ReadPage, since text objects look their style up while being read.
class Reader {
public:
  explicit Reader(const std::string& source) : source_(source) {}

  [[noreturn]] void Fail(const std::string& why) const {
    throw EReportError("Relatório \"" + source_ + "\" inválido: " + why);
  }

  // The default stands in only for an absent attribute; a value that is present but does not
  // convert stops the load.
  double Num(xmlNode* n, const char* name, double def) const {
    bool present = false;
    std::string v = Attr(n, name, &present);
    if (!present) return def;
    double d = 0;
    if (!rtl::TryStrToFloat(v, d)) Fail(std::string("atributo ") + name + "=\"" + v + "\" não é um número");
    return d;
  }
  // Any other value that is present, an empty one included, reads as false and raises nothing,
  // unlike Num and Color.
  bool Bool(xmlNode* n, const char* name, bool def) const {
    bool present = false;
    std::string v = rtl::LowerCase(Attr(n, name, &present));
    if (!present) return def;
    return v == "1" || v == "true" || v == "sim" || v == "yes";
  }
  // Absent keeps the default, while an empty value or "none" gives an invalid QColor, which means
  // no fill. An object can thereby drop a fill that its style gave it: style fill="#eeeeee" with
  // object fill="none" leaves it unfilled.
  QColor Color(xmlNode* n, const char* name, QColor def) const {
    bool present = false;
    std::string v = Attr(n, name, &present);
    if (!present) return def;
    if (v.empty() || rtl::SameText(v, "none")) return QColor();
    QColor c = QColor::fromString(QString::fromStdString(v));
    if (!c.isValid()) Fail(std::string("cor inválida \"") + v + "\"");
    return c;
  }

  // The Liberation families have the same character widths as the fonts they replace here, so
  // lines break in the same places. Other names pass through unchanged.
  static std::string FontFamily(const std::string& name) {
    if (rtl::SameText(name, "Arial") || rtl::SameText(name, "Helvetica")) return "Liberation Sans";
    if (rtl::SameText(name, "Times New Roman") || rtl::SameText(name, "Times")) return "Liberation Serif";
    if (rtl::SameText(name, "Courier New") || rtl::SameText(name, "Courier")) return "Liberation Mono";
    return name;
  }

  // What `s` already holds serves as the default for each attribute, so calls can be layered: base
  // style, then style, then object. With size="5" bold="1" in the style and bold="0" on the
  // object, the text is 5 points and not bold.
  void ReadStyle(xmlNode* n, TTextStyle& s) const {
    bool present = false;
    std::string font = Attr(n, "font", &present);
    if (present) s.FontName = FontFamily(font);
    s.FontSize = Num(n, "size", s.FontSize);
    if (s.FontSize <= 0) Fail("tamanho de fonte inválido");
    s.Bold = Bool(n, "bold", s.Bold);
    s.Italic = Bool(n, "italic", s.Italic);
    s.Underline = Bool(n, "underline", s.Underline);
    s.Color = Color(n, "color", s.Color);
    std::string h = rtl::LowerCase(Attr(n, "halign", &present));
    if (present) {
      // An alignment that is present must be one of the three words; even an empty one fails, so a
      // misspelling does not silently keep the inherited value.
      if (h == "left") s.HAlign = THAlign::Left;
      else if (h == "center") s.HAlign = THAlign::Center;
      else if (h == "right") s.HAlign = THAlign::Right;
      else Fail("halign \"" + h + "\"");
    }
    std::string v = rtl::LowerCase(Attr(n, "valign", &present));
    if (present) {
      if (v == "top") s.VAlign = TVAlign::Top;
      else if (v == "center") s.VAlign = TVAlign::Center;
      else if (v == "bottom") s.VAlign = TVAlign::Bottom;
      else Fail("valign \"" + v + "\"");
    }
    s.WordWrap = Bool(n, "wrap", s.WordWrap);
    s.GapX = Num(n, "gapx", s.GapX);
    s.GapY = Num(n, "gapy", s.GapY);
    s.LineSpacing = Num(n, "linespacing", s.LineSpacing);
    s.MinSize = Num(n, "minsize", s.MinSize);
    if (s.MinSize <= 0) Fail("tamanho mínimo de fonte inválido");
  }

  void ReadFrame(xmlNode* n, TFrame& f) const {
    bool present = false;
    std::string sides = rtl::LowerCase(Attr(n, "frame", &present));
    if (present) {
      // A given list replaces the inherited sides instead of adding to them: over a style with
      // "all", "lt" leaves left and top, and an empty value leaves none. Letters may come in any
      // order, and unknown ones are ignored.
      f.Left = f.Top = f.Right = f.Bottom = false;
      if (sides == "all") f.Left = f.Top = f.Right = f.Bottom = true;
      for (char c : sides) {
        if (sides == "all") break;
        switch (c) {
          case 'l': f.Left = true; break;
          case 't': f.Top = true; break;
          case 'r': f.Right = true; break;
          case 'b': f.Bottom = true; break;
          default: break;
        }
      }
    }
    f.Width = Num(n, "framewidth", f.Width);
    f.Color = Color(n, "framecolor", f.Color);
    f.Dashed = Bool(n, "framedash", f.Dashed);
  }

  // Serves bands as well as objects. Left and Top may be negative; only the size is checked.
  void ReadCommon(xmlNode* n, TReportObject& o) const {
    o.Name = Attr(n, "name");
    o.Visible = Bool(n, "visible", true);
    o.Left = Num(n, "left", 0);
    o.Top = Num(n, "top", 0);
    o.Width = Num(n, "width", 0);
    o.Height = Num(n, "height", 0);
    o.PrintIf = Attr(n, "printif");
    if (o.Width < 0 || o.Height < 0) Fail("tamanho negativo no objeto \"" + o.Name + "\"");
  }

  std::unique_ptr<TReportObject> ReadObject(xmlNode* n) {
    if (Is(n, "Text")) {
      auto t = std::make_unique<TTextObject>();
      ReadCommon(n, *t);
      std::string styleName = Attr(n, "style");
      if (!styleName.empty()) {
        auto it = styles_.find(rtl::UpperCase(styleName));
        if (it == styles_.end()) Fail("estilo \"" + styleName + "\" não definido");
        // The style's values go in first, so that the reads below, which use them as defaults, let
        // the object's own attributes win.
        t->Style = it->second.style;
        t->Frame = it->second.frame;
        t->Fill = it->second.fill;
        t->AutoShrink = it->second.autoShrink;
      }
      ReadStyle(n, t->Style);
      ReadFrame(n, t->Frame);
      t->Fill = Color(n, "fill", t->Fill);
      t->Rotation = Num(n, "rotation", 0);
      t->Stretch = Bool(n, "stretch", false);
      t->AutoShrink = Bool(n, "autoshrink", t->AutoShrink);
      t->Overflow = Attr(n, "overflow");
      t->Format = Attr(n, "format");
      t->HideZeros = Bool(n, "hidezeros", false);
      t->Text = NodeText(n);
      return t;
    }
    if (Is(n, "Line")) {
      auto l = std::make_unique<TLineObject>();
      ReadCommon(n, *l);
      l->LineWidth = Num(n, "linewidth", l->LineWidth);
      l->Color = Color(n, "color", l->Color);
      l->Dashed = Bool(n, "dash", false);
      return l;
    }
    if (Is(n, "Rect")) {
      auto r = std::make_unique<TShapeObject>();
      ReadCommon(n, *r);
      // A TFrame starts with no sides, so all four are switched on before reading; without a frame
      // attribute the rectangle keeps its full outline.
      r->Frame.Left = r->Frame.Top = r->Frame.Right = r->Frame.Bottom = true;
      ReadFrame(n, r->Frame);
      r->Fill = Color(n, "fill", QColor());
      r->Radius = Num(n, "radius", 0);
      return r;
    }
    if (Is(n, "Picture")) {
      auto p = std::make_unique<TPictureObject>();
      ReadCommon(n, *p);
      p->DataSet = Attr(n, "dataset");
      p->Field = Attr(n, "field");
      p->File = Attr(n, "file");
      p->KeepAspectRatio = Bool(n, "keepaspect", true);
      p->Center = Bool(n, "center", true);
      return p;
    }
    if (Is(n, "Barcode")) {
      auto b = std::make_unique<TBarcodeObject>();
      ReadCommon(n, *b);
      std::string type = Attr(n, "type");
      // A missing type is accepted as Code 128, the one kind supported.
      if (!type.empty() && !rtl::SameText(type, "Code128"))
        Fail("código de barras \"" + type + "\" não suportado");
      b->Expression = NodeText(n);
      b->QuietZone = Num(n, "quietzone", 0);
      return b;
    }
    if (Is(n, "QRCode")) {
      auto q = std::make_unique<TQRCodeObject>();
      ReadCommon(n, *q);
      std::string level = rtl::UpperCase(Attr(n, "level"));
      if (!level.empty()) {
        // The length is checked as well as the letter, so "MQ" is refused rather than cut to "M".
        // Without a level the object keeps its default, M.
        if (level.size() != 1 || std::string("LMQH").find(level[0]) == std::string::npos)
          Fail("nível de correção \"" + level + "\"");
        q->Level = level[0];
      }
      q->QuietZone = static_cast<int>(Num(n, "quietzone", 1));
      q->Expression = NodeText(n);
      return q;
    }
    // Fail does not return, so no result is needed here. A <Band> nested in a band also ends up
    // here, as it is not an object element.
    Fail(std::string("objeto desconhecido <") + reinterpret_cast<const char*>(n->name) + ">");
  }

  std::unique_ptr<TBand> ReadBand(xmlNode* n) {
    static const std::pair<const char*, TBandType> kTypes[] = {
        {"ReportTitle", TBandType::ReportTitle}, {"PageHeader", TBandType::PageHeader},
        {"Header", TBandType::Header},           {"MasterData", TBandType::MasterData},
        {"DetailData", TBandType::DetailData},   {"Footer", TBandType::Footer},
        {"GroupHeader", TBandType::GroupHeader}, {"GroupFooter", TBandType::GroupFooter},
        {"Child", TBandType::Child},             {"PageFooter", TBandType::PageFooter},
        {"ReportSummary", TBandType::ReportSummary}, {"Overlay", TBandType::Overlay},
    };
    auto b = std::make_unique<TBand>();
    ReadCommon(n, *b);
    std::string type = Attr(n, "type");
    bool known = false;
    for (const auto& [name, t] : kTypes)
      if (rtl::SameText(type, name)) { b->Type = t; known = true; }
    // The type is compulsory: a missing attribute gives an empty string, which matches no entry.
    if (!known) Fail("banda de tipo \"" + type + "\"");
    b->DataSet = Attr(n, "dataset");
    b->RowCount = static_cast<int>(Num(n, "rowcount", 0));
    // Fractions are cut off and the result is at least 1, so "2.7" gives 2 columns and "0" gives
    // 1.
    b->Columns = std::max(1, static_cast<int>(Num(n, "columns", 1)));
    // Only the name is stored. Whether such a band exists is not checked while reading.
    b->Child = Attr(n, "child");
    b->Condition = Attr(n, "condition");
    b->ReprintOnNewPage = Bool(n, "reprint", false);
    b->StartNewPage = Bool(n, "startnewpage", false);
    b->AllowSplit = Bool(n, "allowsplit", false);
    b->Shrink = Bool(n, "shrink", false);
    b->PrintIfEmpty = Bool(n, "printifempty", false);
    std::string on = rtl::LowerCase(Attr(n, "printon"));
    if (on == "first") b->PrintOn = TBand::TPrintOn::First;
    else if (on == "notfirst") b->PrintOn = TBand::TPrintOn::NotFirst;
    else if (!on.empty() && on != "all") Fail("printon \"" + on + "\"");
    for (xmlNode* c = n->children; c; c = c->next) {
      // Whitespace and comments between elements are nodes too, and are passed over.
      if (c->type != XML_ELEMENT_NODE) continue;
      auto o = ReadObject(c);
      // The plain back pointer stays valid when the band is moved into its page, because only the
      // unique_ptr moves and the band keeps its address.
      o->Parent = b.get();
      b->Objects.push_back(std::move(o));
    }
    return b;
  }

  // The paper name sets a starting size, width and height override it, and orientation is applied
  // last. A CUSTOM page without those two keeps the 210 x 297 defaults.
  std::unique_ptr<TReportPage> ReadPage(xmlNode* n) {
    auto p = std::make_unique<TReportPage>();
    p->Name = Attr(n, "name");
    std::string paper = rtl::UpperCase(Attr(n, "paper"));
    if (paper.empty() || paper == "A4") { p->PaperWidth = 210; p->PaperHeight = 297; }
    else if (paper == "A5") { p->PaperWidth = 148; p->PaperHeight = 210; }
    else if (paper == "LETTER") { p->PaperWidth = 215.9; p->PaperHeight = 279.4; }
    else if (paper == "ROLL80") { p->PaperWidth = 80; p->PaperHeight = 297; p->EndlessHeight = true; }
    else if (paper == "ROLL58") { p->PaperWidth = 58; p->PaperHeight = 297; p->EndlessHeight = true; }
    else if (paper != "CUSTOM") Fail("papel \"" + paper + "\"");
    p->PaperWidth = Num(n, "width", p->PaperWidth);
    p->PaperHeight = Num(n, "height", p->PaperHeight);
    std::string orientation = rtl::LowerCase(Attr(n, "orientation"));
    // Swaps explicit sizes as well: width="100" height="150" with landscape gives a page 150 wide
    // and 100 high. Margins are read afterwards and belong to the page as turned.
    if (orientation == "landscape") std::swap(p->PaperWidth, p->PaperHeight);
    else if (!orientation.empty() && orientation != "portrait") Fail("orientação \"" + orientation + "\"");
    p->LeftMargin = Num(n, "left", p->LeftMargin);
    p->TopMargin = Num(n, "top", p->TopMargin);
    p->RightMargin = Num(n, "right", p->RightMargin);
    p->BottomMargin = Num(n, "bottom", p->BottomMargin);
    // The roll papers have already set this, so endless="0" can give them a fixed height.
    p->EndlessHeight = Bool(n, "endless", p->EndlessHeight);
    // Margins that exactly use up the paper fail too, so a page always has some room inside them.
    if (p->PaperWidth <= p->LeftMargin + p->RightMargin || p->PaperHeight <= p->TopMargin + p->BottomMargin)
      Fail("margens maiores que a página");
    for (xmlNode* c = n->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (!Is(c, "Band")) Fail(std::string("elemento <") + reinterpret_cast<const char*>(c->name) + "> fora de uma banda");
      auto b = ReadBand(c);
      // A band without a width takes the space between the margins: A4 upright with 5 mm on each
      // side gives 210 - 5 - 5 = 200.
      if (b->Width <= 0) b->Width = p->PaperWidth - p->LeftMargin - p->RightMargin;
      p->Bands.push_back(std::move(b));
    }
    return p;
  }

  // Works in document order, so a base must stand above the styles that build on it. A later style
  // with the same name replaces the earlier one, but styles already derived keep the values they
  // copied.
  void ReadStyles(xmlNode* root) {
    for (xmlNode* c = root->children; c; c = c->next) {
      if (!Is(c, "Style")) continue;
      StyleDef d;
      std::string base = Attr(c, "base");
      if (!base.empty()) {
        auto it = styles_.find(rtl::UpperCase(base));
        if (it == styles_.end()) Fail("estilo \"" + base + "\" não definido");
        d = it->second;
      }
      ReadStyle(c, d.style);
      ReadFrame(c, d.frame);
      d.fill = Color(c, "fill", d.fill);
      d.autoShrink = Bool(c, "autoshrink", d.autoShrink);
      // Keys are upper-cased, as in the lookups, which makes style names case-insensitive.
      styles_[rtl::UpperCase(Attr(c, "name"))] = d;
    }
  }

private:
  struct StyleDef {
    TTextStyle style;
    TFrame frame;
    QColor fill;
    bool autoShrink = false;
  };
  // A reference, not a copy: the string given to the constructor must outlive the Reader.
  const std::string& source_;
  std::map<std::string, StyleDef> styles_;
};

}  // namespace

std::unique_ptr<TReportTemplate> TReportTemplate::Parse(std::string_view xml, const std::string& source) {
  Reader reader(source);
  // The limit of 67,108,864 bytes also keeps the cast to int below from overflowing.
  if (xml.size() > 64u * 1024 * 1024) reader.Fail("arquivo grande demais");
  // The parser may not fetch anything over the network, and it prints no errors itself; the
  // message is taken from xmlGetLastError instead. The deleter frees the document on every way
  // out, including a throw from Fail.
  std::unique_ptr<xmlDoc, DocDeleter> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
                                                        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                     XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    // libxml2 ends its messages with a line break, which Trim removes.
    reader.Fail(e && e->message ? rtl::Trim(e->message) : std::string("não é XML"));
  }
  xmlNode* root = xmlDocGetRootElement(doc.get());
  // Tested ahead of the general root check so that this format gets its own explanation.
  if (root && Is(root, "TfrxReport"))
    throw EReportError("O arquivo \"" + source +
                       "\" é um relatório FastReport, que este programa não lê; use o modelo no formato do Vestrel.");
  if (!root || !Is(root, kRoot)) reader.Fail(std::string("o elemento raiz deve ser <") + kRoot + ">");
  std::string version = Attr(root, "version");
  int v = 0;
  // The accepted range is 1 to kVersion, at present just 1. A missing version is refused as well.
  if (!rtl::TryStrToInt(version, v) || v < 1 || v > kVersion)
    reader.Fail("versão \"" + version + "\" não suportada");
  auto t = std::make_unique<TReportTemplate>();
  // A full pass before any page is read, so a <Style> may stand below the pages that use it.
  reader.ReadStyles(root);
  for (xmlNode* c = root->children; c; c = c->next) {
    // Styles are already stored and are skipped here; any other element is refused, while comments
    // and whitespace pass.
    if (Is(c, "Page")) t->Pages.push_back(reader.ReadPage(c));
    else if (c->type == XML_ELEMENT_NODE && !Is(c, "Style"))
      reader.Fail(std::string("elemento <") + reinterpret_cast<const char*>(c->name) + ">");
  }
  if (t->Pages.empty()) reader.Fail("nenhuma página");
  return t;
}

TReportObject* TReportTemplate::FindObject(std::string_view name) const {
  // Objects without a name hold an empty string, so an empty search would otherwise return the
  // first of them.
  if (name.empty()) return nullptr;
  for (const auto& p : Pages)
    for (const auto& b : p->Bands) {
      // The search follows document order and tests a band before its objects, so the first match
      // wins when names repeat.
      if (rtl::SameText(b->Name, name)) return b.get();
      for (const auto& o : b->Objects)
        if (rtl::SameText(o->Name, name)) return o.get();
    }
  return nullptr;
}

TBand* TReportTemplate::FindBand(const TReportPage& page, std::string_view name) const {
  for (const auto& b : page.Bands)
    if (rtl::SameText(b->Name, name)) return b.get();
  return nullptr;
}

namespace {

// The cast is unchecked: T must be the class that belongs to the object's Kind. The copy still
// carries the old Parent, which Clone then replaces.
template <class T>
std::unique_ptr<TReportObject> Copy(const TReportObject& o) {
  return std::make_unique<T>(static_cast<const T&>(o));
}

}  // namespace

std::unique_ptr<TReportTemplate> TReportTemplate::Clone() const {
  auto t = std::make_unique<TReportTemplate>();
  for (const auto& page : Pages) {
    auto p = std::make_unique<TReportPage>();
    static_cast<TPageSettings&>(*p) = *page;
    for (const auto& band : page->Bands) {
      auto b = std::make_unique<TBand>();
      // A TBand cannot be copied whole, since it holds unique_ptrs and its Kind is const. The
      // settings part is assigned in one go, but the TReportObject fields are listed one by one,
      // so a field added there must be added below too. Fields added to the other object classes
      // come along through their copy constructors.
      static_cast<TBandSettings&>(*b) = *band;
      b->Name = band->Name;
      b->Visible = band->Visible;
      b->Left = band->Left;
      b->Top = band->Top;
      b->Width = band->Width;
      b->Height = band->Height;
      b->PrintIf = band->PrintIf;
      for (const auto& o : band->Objects) {
        std::unique_ptr<TReportObject> c;
        // A new object kind needs its own case: c starts null and is dereferenced right after the
        // switch.
        switch (o->Kind) {
          case TObjectKind::Text: c = Copy<TTextObject>(*o); break;
          case TObjectKind::Line: c = Copy<TLineObject>(*o); break;
          case TObjectKind::Shape: c = Copy<TShapeObject>(*o); break;
          case TObjectKind::Picture: c = Copy<TPictureObject>(*o); break;
          case TObjectKind::Barcode: c = Copy<TBarcodeObject>(*o); break;
          case TObjectKind::QRCode: c = Copy<TQRCodeObject>(*o); break;
          case TObjectKind::Band: throw EReportError("Banda dentro de banda no modelo.");
        }
        // Points the copy at the new band; otherwise it would refer to the band of the source
        // template, which may be gone before the clone is.
        c->Parent = b.get();
        b->Objects.push_back(std::move(c));
      }
      p->Bands.push_back(std::move(b));
    }
    t->Pages.push_back(std::move(p));
  }
  return t;
}

}  // namespace report
