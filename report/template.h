#pragma once
// The report template: pages, bands and objects, read from our own XML form
//
//   <VestrelReport version="1">
//     <Style name="rotulo" font="Times New Roman" size="5" bold="1"/>
//     <Page name="Page1" paper="A4" orientation="portrait" left="5" top="5" right="5" bottom="5">
//       <Band type="MasterData" name="MasterData1" dataset="DadosProdutos" height="4">
//         <Text name="Memo1" left="0" top="0" width="20" height="4" style="rotulo">[DadosProdutos."CProd"]</Text>
//       </Band>
//     </Page>
//   </VestrelReport>
//
// Lengths are millimetres, font sizes points. There are no scripts: the
// program switches objects through their names and the before-print event.
#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exception.h"

namespace report {

RTL_DECLARE_EXCEPTION(EReportError, rtl::Exception);

enum class THAlign { Left, Center, Right };
enum class TVAlign { Top, Center, Bottom };

struct TTextStyle {
  std::string FontName = "Liberation Sans";  // resolved family (Arial -> Liberation Sans ...)
  double FontSize = 8;                        // points
  bool Bold = false, Italic = false, Underline = false;
  QColor Color = Qt::black;
  THAlign HAlign = THAlign::Left;
  TVAlign VAlign = TVAlign::Top;
  bool WordWrap = true;
  double GapX = 0.5, GapY = 0.3;  // inner padding, mm
  double LineSpacing = 0;         // extra space between lines, mm
  double MinSize = 3;             // points: an auto-shrinking text goes no smaller
};

struct TFrame {
  bool Left = false, Top = false, Right = false, Bottom = false;
  double Width = 0.2;  // mm
  QColor Color = Qt::black;
  bool Dashed = false;
  bool Any() const { return Left || Top || Right || Bottom; }
};

enum class TObjectKind { Text, Line, Shape, Picture, Barcode, QRCode, Band };

class TBand;

class TReportObject {
public:
  explicit TReportObject(TObjectKind k) : Kind(k) {}
  virtual ~TReportObject() = default;
  const TObjectKind Kind;
  std::string Name;
  bool Visible = true;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  // A condition ("[X."Y"] = '2'", "[X."Y"]"): the object prints only when it holds.
  std::string PrintIf;
  TBand* Parent = nullptr;
};

class TTextObject : public TReportObject {
public:
  TTextObject() : TReportObject(TObjectKind::Text) {}
  std::string Text;            // plain text mixed with [expressions]
  TTextStyle Style;
  TFrame Frame;
  QColor Fill;                 // invalid: no fill
  double Rotation = 0;         // degrees, counter-clockwise
  bool Stretch = false;        // grows downwards to hold its text
  bool AutoShrink = false;     // the font shrinks until the text fits
  // Name of the text object that takes the lines this one cannot hold; the
  // band of that object prints only when there are such lines.
  std::string Overflow;
  std::string Format;          // number or date mask for the expressions
  bool HideZeros = false;
};

class TLineObject : public TReportObject {
public:
  TLineObject() : TReportObject(TObjectKind::Line) {}
  double LineWidth = 0.2;
  QColor Color = Qt::black;
  bool Dashed = false;
};

class TShapeObject : public TReportObject {
public:
  TShapeObject() : TReportObject(TObjectKind::Shape) {}
  TFrame Frame;                // all four sides by default
  QColor Fill;
  double Radius = 0;           // rounded corners, mm
};

class TPictureObject : public TReportObject {
public:
  TPictureObject() : TReportObject(TObjectKind::Picture) {}
  std::string DataSet, Field;  // picture bytes from a blob field ...
  std::string File;            // ... or from a file
  bool KeepAspectRatio = true;
  bool Center = true;
  QImage Picture;              // set by the program (before-print event) or loaded
};

class TBarcodeObject : public TReportObject {
public:
  TBarcodeObject() : TReportObject(TObjectKind::Barcode) {}
  std::string Expression;      // Code 128; digit strings go in set C
  double QuietZone = 0;        // modules left blank on each side inside the box
};

class TQRCodeObject : public TReportObject {
public:
  TQRCodeObject() : TReportObject(TObjectKind::QRCode) {}
  std::string Expression;
  char Level = 'M';            // L, M, Q, H
  int QuietZone = 1;           // modules
};

enum class TBandType {
  ReportTitle, PageHeader, Header, MasterData, DetailData, Footer, GroupHeader, GroupFooter,
  Child, PageFooter, ReportSummary, Overlay
};

// What a band is, apart from its objects.
struct TBandSettings {
  TBandType Type = TBandType::MasterData;
  std::string DataSet;         // data bands
  int RowCount = 0;            // a data band without a data set prints this many rows
  int Columns = 1;             // data bands: rows side by side
  std::string Child;           // name of the child band printed right after this one
  std::string Condition;       // group header: a new group starts when its value changes
  bool ReprintOnNewPage = false;  // headers and group headers
  bool StartNewPage = false;
  bool AllowSplit = false;     // a band taller than the space left continues on the next page
  bool Shrink = false;         // the band ends at its lowest visible object
  bool PrintIfEmpty = false;   // header and footer of a data band without rows
  enum class TPrintOn { All, First, NotFirst } PrintOn = TPrintOn::All;  // page header / footer
};

class TBand : public TReportObject, public TBandSettings {
public:
  TBand() : TReportObject(TObjectKind::Band) {}
  std::vector<std::unique_ptr<TReportObject>> Objects;
};

// What a page is, apart from its bands.
struct TPageSettings {
  std::string Name;
  double PaperWidth = 210, PaperHeight = 297;  // mm, as oriented
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
  bool EndlessHeight = false;  // roll paper: one page as tall as its content
};

class TReportPage : public TPageSettings {
public:
  std::vector<std::unique_ptr<TBand>> Bands;
};

class TReportTemplate {
public:
  std::vector<std::unique_ptr<TReportPage>> Pages;
  TReportObject* FindObject(std::string_view name) const;  // pages' bands and their objects
  TBand* FindBand(const TReportPage& page, std::string_view name) const;

  // `source` names the template in error messages (its file name, or "texto").
  static std::unique_ptr<TReportTemplate> Parse(std::string_view xml, const std::string& source);
  // A copy of every page, band and object, which the program may change
  // without touching this one.
  std::unique_ptr<TReportTemplate> Clone() const;
};

}  // namespace report
