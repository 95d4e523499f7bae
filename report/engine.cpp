// Preparation: bands and objects laid out into pages.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <list>
#include <optional>
#include <set>
#include <unordered_map>

#include "report/barcode.h"
#include "report/fonts.h"
#include "report/report.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace report {

namespace {

// Stands for [TotalPages#] until the page count is known.
const std::string kTotalMarker = "\xEE\x80\x80";  // U+E000
// The same character as kTotalMarker in Qt form: an item's Text is UTF-8, while its runs hold
// QString, so Run needs both to replace the marker.
const QString kTotalMarkerQ = QString(QChar(0xE000));

// A prepared item plus what is needed to finish it later. Text stays as separate lines until Emit,
// so Split can still deal them out between two sheets and the box can still grow.
struct BandItem {
  TPreparedItem item;
  bool isText = false;
  std::vector<QString> lines;
  std::vector<double> widths;  // mm
  std::vector<char> joins;     // what followed each line in the text: '\n', ' ' or nothing (a cut word)
  double lineH = 0, ascent = 0, gapX = 0, gapY = 0;
  THAlign halign = THAlign::Left;
  TVAlign valign = TVAlign::Top;
  // Set when the text holds the page-count marker, so Emit notes where the item lands and Run can
  // fill in the number.
  bool marker = false;
  bool reachesBottom = false;  // the object ends at the band's designed bottom
};

// One printing of a band, already evaluated and measured. Item positions are relative to the
// band's top left corner, and the height may differ from the designed one.
struct BandInstance {
  std::vector<BandItem> items;
  double height = 0;
};

// Box of the text's own (unrotated) coordinates.
bool Sideways(double rotation) {
  // Reducing modulo 180 makes 90, 270 and -90 all come out as 90, so one test covers both sideways
  // directions, with a tolerance of one degree.
  double r = std::fmod(std::fabs(rotation), 180.0);
  return std::fabs(r - 90) < 1;
}

// Turns the lines into positioned runs. Emit calls it last because vertical alignment depends on
// the final box height, which stretching and splitting can both change.
void FinishText(BandItem& b) {
  TPreparedItem& it = b.item;
  const bool side = Sideways(it.Rotation);
  // Lines of sideways text run along the box's height, so the two sides swap before anything is
  // measured.
  const double boxW = side ? it.H : it.W, boxH = side ? it.W : it.H;
  const double textH = b.lines.size() * b.lineH;
  double top = b.gapY;
  // In a 10 mm box with a 1 mm gap and two 3 mm lines, 2 mm are free: centred text starts at 2,
  // bottom-aligned text at 3. When nothing is free the text starts at the top gap, whatever its
  // alignment.
  const double free = boxH - 2 * b.gapY - textH;
  if (free > 0) {
    if (b.valign == TVAlign::Center) top += free / 2;
    else if (b.valign == TVAlign::Bottom) top += free;
  }
  it.Runs.clear();
  it.Runs.reserve(b.lines.size());
  const double avail = boxW - 2 * b.gapX;
  for (size_t i = 0; i < b.lines.size(); ++i) {
    double x = b.gapX;
    if (b.halign == THAlign::Center) x += (avail - b.widths[i]) / 2;
    else if (b.halign == THAlign::Right) x += avail - b.widths[i];
    // The run's vertical position is the baseline, hence the ascent added to the top of the line.
    it.Runs.push_back(TTextRun{b.lines[i], x, top + i * b.lineH + b.ascent});
  }
}

// Accepts either decimal sign, comma first. Condition uses it to choose between comparing as
// numbers and comparing as text.
bool ParseNumber(const std::string& s, double& out) {
  return rtl::TryStrToFloat(s, out, ',') || rtl::TryStrToFloat(s, out, '.');
}

// Position of the first character of `ops` outside quotes and brackets, with its length.
size_t FindOperator(const std::string& s, size_t& len) {
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Inside quotes everything is skipped, brackets included. A doubled quote closes and reopens
    // at once, so it needs no case of its own.
    if (quote) { if (c == quote) quote = 0; continue; }
    if (c == '\'' || c == '"') { quote = c; continue; }
    if (c == '[') { ++depth; continue; }
    if (c == ']') { --depth; continue; }
    if (depth > 0) continue;
    if (c == '<' || c == '>' || c == '=') {
      // "<=", ">=" and "<>" count as one operator of two characters; otherwise the second
      // character would end up in the right-hand operand.
      len = (i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) ? 2 : 1;
      return i;
    }
  }
  return std::string::npos;
}

// 'it''s' becomes it's. The size test keeps a lone quote from being taken for both the opening and
// the closing one; text without the quotes comes back unchanged.
std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'')
    return rtl::StringReplace(s.substr(1, s.size() - 2), "''", "'");
  return s;
}

// Carries out one preparation. y_ is the writing position on the current sheet and limit_ the
// lowest point content may reach; NewPage resets both and the printing methods move y_ down. An
// object serves a single Run, since the page number, markers and parsed texts build up in it.
class Layout {
public:
  // The count is taken before any sheet is added, so sheets kept from an earlier preparation stay
  // out of this run's total.
  Layout(TReport& report, TPreparedPages& pages)
      : r_(report), pages_(pages), firstPage_(pages.Count()) {}

  void Run() {
    bool firstTemplatePage = true;
    for (const auto& p : r_.Template()->Pages) {
      page_ = p.get();
      CollectBands();
      // The first NewPage of the run consumes this flag, so report titles are taken from the first
      // template page alone.
      titlesPending_ = firstTemplatePage;
      NewPage();
      for (auto& g : groups_) PrintGroup(g);
      for (TBand* s : summaries_) PrintBand(*s);
      // Leaves cur_ null, so the NewPage for the next template page starts a sheet without closing
      // this one again.
      EndPage();
      firstTemplatePage = false;
    }
    // With 3 sheets kept from before and 5 now, the total is 2.
    const int total = pages_.Count() - firstPage_;
    const std::string totalText = rtl::IntToStr(total);
    const QString totalQ = QString::number(total);
    // The total is known only after the last sheet, so texts that show it were laid out with a
    // one-character marker and are corrected here in place.
    for (const auto& m : markers_) {
      TPreparedItem& it = pages_[m.page].Items[m.item];
      it.Text = rtl::StringReplace(it.Text, kTotalMarker, totalText);
      for (auto& run : it.Runs) {
        if (!run.Text.contains(kTotalMarkerQ) || !it.Face) continue;
        double before = it.Face->Width(run.Text) / kUnitsPerMm;
        run.Text.replace(kTotalMarkerQ, totalQ);
        double after = it.Face->Width(run.Text) / kUnitsPerMm;
        // The number is rarely as wide as the marker. If a run grows from 2 to 4 mm, a centred one
        // moves 1 mm left and a right-aligned one 2 mm, which keeps its centre or right edge where
        // it was.
        if (m.halign == THAlign::Center) run.X -= (after - before) / 2;
        else if (m.halign == THAlign::Right) run.X -= after - before;
      }
    }
  }

private:
  // One data band with the bands that surround it. Group headers and footers are listed from the
  // outermost level inwards, and an index means the same level in both lists.
  struct Group {
    TBand* data = nullptr;
    TBand* header = nullptr;
    TBand* footer = nullptr;
    std::vector<TBand*> groupHeaders, groupFooters;
    std::list<Group> details;
  };
  // Holds indexes instead of pointers, because the item vectors are still growing and EndPage may
  // reorder them.
  struct Marker {
    int page;
    size_t item;
    THAlign halign;
  };

  // ---------------------------------------------------------------- structure
  void CollectBands() {
    titles_.clear(); pageHeaders_.clear(); pageFooters_.clear(); overlays_.clear(); summaries_.clear();
    groups_.clear();
    overflowTargets_.clear();
    // The names of the texts that receive another text's surplus. They are gathered before
    // anything is built because Build and LayoutText treat such texts differently from the first
    // band on.
    for (const auto& bp : page_->Bands)
      for (const auto& op : bp->Objects)
        if (op->Kind == TObjectKind::Text && !static_cast<const TTextObject&>(*op).Overflow.empty())
          overflowTargets_.insert(static_cast<const TTextObject&>(*op).Overflow);
    // Headers stand before their data band in the template, so they wait here until that band
    // appears. Footers stand after it and are attached through last.
    std::vector<TBand*> pendingGroupHeaders;
    TBand* pendingHeader = nullptr;
    Group* last = nullptr;
    for (const auto& bp : page_->Bands) {
      TBand* b = bp.get();
      switch (b->Type) {
        case TBandType::ReportTitle: titles_.push_back(b); break;
        case TBandType::PageHeader: pageHeaders_.push_back(b); break;
        case TBandType::PageFooter: pageFooters_.push_back(b); break;
        case TBandType::Overlay: overlays_.push_back(b); break;
        case TBandType::ReportSummary: summaries_.push_back(b); break;
        // Not collected: PrintBand finds a child by name when its parent prints.
        case TBandType::Child: break;
        case TBandType::GroupHeader: pendingGroupHeaders.push_back(b); break;
        case TBandType::Header: pendingHeader = b; break;
        case TBandType::MasterData:
        case TBandType::DetailData: {
          Group g;
          g.data = b;
          g.header = pendingHeader;
          g.groupHeaders = std::move(pendingGroupHeaders);
          pendingGroupHeaders.clear();
          pendingHeader = nullptr;
          // A detail band belongs to the latest top-level group. With no group before it, it
          // becomes a top-level group itself.
          if (b->Type == TBandType::DetailData && !groups_.empty()) {
            groups_.back().details.push_back(std::move(g));
            // Groups sit in std::list, whose elements do not move when others are added, so this
            // pointer stays good while the remaining bands are read.
            last = &groups_.back().details.back();
          } else {
            groups_.push_back(std::move(g));
            last = &groups_.back();
          }
          break;
        }
        case TBandType::Footer:
          // A footer that precedes the first data band has no group to join and is not printed.
          if (last) last->footer = b;
          break;
        case TBandType::GroupFooter:
          if (last) last->groupFooters.push_back(b);
          break;
      }
    }
  }

  // pageNo_ runs on across template pages, so First means the first sheet of the whole run, not
  // the first of each template page.
  bool PrintsOnThisPage(const TBand& b) const {
    switch (b.PrintOn) {
      case TBand::TPrintOn::First: return pageNo_ == 1;
      case TBand::TPrintOn::NotFirst: return pageNo_ > 1;
      default: return true;
    }
  }

  // ---------------------------------------------------------------- pages
  void NewPage() {
    // With a sheet open, this is a break in the middle of content. The closing footers are emitted
    // directly: going through PrintBand could ask for another new page from inside this one.
    if (cur_) {
      // A table that goes on to the next sheet is closed at the foot of this one.
      for (TBand* c : closers_)
        if (auto inst = Build(*c)) {
          Emit(*inst, y_, 0);
          y_ += inst->height;
        }
      EndPage();
    }
    // A sheet holds about as many items as the one before it: growing the
    // vector item by item would move them all again and again.
    const size_t expected = pages_.Count() > firstPage_ ? pages_[pages_.Count() - 1].Items.size() : 256;
    TPreparedPage& page = pages_.Add();
    // Room for a quarter more than the previous sheet held: after 200 items, 250 are reserved.
    page.Items.reserve(expected + expected / 4);
    page.Width = page_->PaperWidth;
    page.Height = page_->PaperHeight;
    page.LeftMargin = page_->LeftMargin;
    page.TopMargin = page_->TopMargin;
    page.RightMargin = page_->RightMargin;
    page.BottomMargin = page_->BottomMargin;
    // Points into pages_, so it is renewed with every sheet added and dropped in EndPage.
    cur_ = &page;
    curIndex_ = pages_.Count() - 1;
    ++pageNo_;
    y_ = 0;
    // While set, Place prints without checking the space and StartNewPage is ignored. Otherwise a
    // tall header could call NewPage again from within NewPage.
    inPageStart_ = true;
    footers_.clear();
    // Page footers are built before the content because their real height decides how much room
    // the content gets. They are kept in footers_ until EndPage emits them.
    double footerH = 0;
    for (TBand* f : pageFooters_) {
      if (!PrintsOnThisPage(*f)) continue;
      if (auto inst = Build(*f)) {
        footerH += inst->height;
        footers_.push_back(std::move(*inst));
      }
    }
    const double area = page_->PaperHeight - page_->TopMargin - page_->BottomMargin;
    // An endless sheet gets a limit no content is expected to reach, so bands do not break on it.
    limit_ = page_->EndlessHeight ? 1e9 : area - footerH;
    // Keeps room for the footers of the tables still open, which the next page break will print.
    // The designed height is used, before any stretching.
    for (TBand* c : closers_) limit_ -= c->Height;
    // The flag is cleared first, and the titles go above the page headers.
    if (titlesPending_) {
      titlesPending_ = false;
      for (TBand* t : titles_) PrintBand(*t);
    }
    for (TBand* h : pageHeaders_)
      if (PrintsOnThisPage(*h)) PrintBand(*h);
    // Headers of the open tables and groups, in the order they were opened, so the outer ones come
    // first.
    for (TBand* h : reprint_) PrintBand(*h);
    inPageStart_ = false;
    // y_ still equal to this means no content on the sheet yet. Tests for a page break compare
    // against it so that a band too tall for any sheet does not leave empty ones behind.
    contentTop_ = y_;
  }

  void EndPage() {
    // A second call does nothing, since the first one clears cur_.
    if (!cur_) return;
    double fy = page_->EndlessHeight ? y_ : limit_;
    for (auto& f : footers_) {
      Emit(f, fy, 0);
      fy += f.height;
    }
    // The sheet is cut to its content: positions start below the top margin, so both margins are
    // added around the last footer's end.
    if (page_->EndlessHeight) cur_->Height = page_->TopMargin + fy + page_->BottomMargin;
    // An overlay (a watermark) goes under the page's texts, so it never hides them.
    const size_t antes = cur_->Items.size();
    for (TBand* o : overlays_)
      if (auto inst = Build(*o)) Emit(*inst, 0, 0);
    const size_t novos = cur_->Items.size() - antes;
    if (novos > 0 && antes > 0) {
      std::vector<TPreparedItem>& items = cur_->Items;
      // Overlay items were appended at the end and are now moved to the front, because items are
      // drawn in order. They are set aside first, since inserting into the vector shifts the range
      // being read.
      std::vector<TPreparedItem> overlay(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(antes)),
                                         std::make_move_iterator(items.end()));
      items.resize(antes);
      items.insert(items.begin(), std::make_move_iterator(overlay.begin()), std::make_move_iterator(overlay.end()));
      // Marker indexes follow the reordering. With 5 items before and 2 from overlays, item 3
      // becomes 5 and item 5 becomes 0. Skipping this would write the page count into the wrong
      // items.
      for (Marker& m : markers_)
        if (m.page == curIndex_) m.item = m.item >= antes ? m.item - antes : m.item + novos;
    }
    footers_.clear();
    cur_ = nullptr;
  }

  // ---------------------------------------------------------------- data
  void PrintGroup(Group& g) {
    rtl::TClientDataSet* ds = nullptr;
    int count;
    if (!g.data->DataSet.empty()) {
      ds = r_.FindDataSet(g.data->DataSet);
      if (!ds) throw EReportError("Conjunto de dados \"" + g.data->DataSet + "\" não encontrado no relatório.");
      // A closed data set counts as having no rows.
      count = ds->Active() ? ds->RecordCount() : 0;
    } else {
      // Without a data set the band prints RowCount times, and at least once.
      count = g.data->RowCount > 0 ? g.data->RowCount : 1;
    }
    // With PrintIfEmpty an empty table still gets its header and footer, though no data rows.
    if (count == 0 && !g.data->PrintIfEmpty) return;
    if (g.header) {
      // Printed before it joins reprint_: if the header itself causes a page break, NewPage must
      // not print it as well.
      PrintBand(*g.header);
      if (g.header->ReprintOnNewPage) reprint_.push_back(g.header);
    }
    const bool closes = g.footer && g.footer->ReprintOnNewPage;
    // The room for the closing footer is taken from the current sheet here; NewPage takes it from
    // each later one, and the end of the group gives it back.
    if (closes) {
      closers_.push_back(g.footer);
      limit_ -= g.footer->Height;
    }
    // Entries above this size belong to this group's own levels and those of its details; cutting
    // back to it at the end removes them.
    const size_t reprintBase = reprint_.size();
    std::vector<std::string> groupValues(g.groupHeaders.size());
    int column = 0;
    double rowMax = 0;
    // Rewinds on each call, so a detail group starts again from its first row under every master
    // row.
    if (ds && count > 0) ds->First();
    for (int row = 0; row < count; ++row) {
      line_ = row + 1;
      if (!g.groupHeaders.empty()) {
        // The outermost level whose value changed; every level inside it restarts too. With three
        // levels going from (A, 1, x) to (A, 2, x) this becomes 1, so levels 1 and 2 close and
        // reopen although x is the same.
        size_t changed = g.groupHeaders.size();
        for (size_t k = 0; k < g.groupHeaders.size(); ++k) {
          std::string v = Eval(g.groupHeaders[k]->Condition, {}, false);
          // The first row counts as a change at every level, which opens all the groups.
          if (row == 0 || v != groupValues[k]) { changed = std::min(changed, k); }
          groupValues[k] = v;
        }
        if (changed < g.groupHeaders.size()) {
          if (row > 0) {
            // Footers belong to the group that just ended, so they are printed with the data set
            // back on its last row. Next then returns to the row that opens the new group.
            if (ds) ds->Prior();
            // Innermost footer first, stopping at the level that changed.
            for (size_t k = g.groupFooters.size(); k-- > changed;) PrintBand(*g.groupFooters[k]);
            if (ds) ds->Next();
          }
          reprint_.resize(reprintBase + changed);
          for (size_t k = changed; k < g.groupHeaders.size(); ++k) {
            PrintBand(*g.groupHeaders[k]);
            if (g.groupHeaders[k]->ReprintOnNewPage) reprint_.push_back(g.groupHeaders[k]);
          }
        }
      }
      // Rows fill the columns from left to right. With a width of 180 and 3 columns they start at
      // 0, 60 and 120. These cells go straight to Emit, so they are not split and their child
      // bands are not printed.
      if (g.data->Columns > 1) {
        if (auto inst = Build(*g.data)) {
          const double colW = g.data->Width / g.data->Columns;
          // The space is checked at the first column alone, so one line of cells is not spread
          // over two sheets.
          if (column == 0 && y_ + inst->height > limit_ + 1e-6 && y_ > contentTop_ && !inPageStart_) NewPage();
          Emit(*inst, y_, column * colW);
          rowMax = std::max(rowMax, inst->height);
          if (++column == g.data->Columns) {
            // y_ stays put until the line is full, then moves down by its tallest cell.
            y_ += rowMax;
            column = 0;
            rowMax = 0;
          }
        }
      } else {
        PrintBand(*g.data);
      }
      // Runs while the data set stands on the master row, so expressions in the detail bands can
      // read that row.
      for (auto& d : g.details) PrintGroup(d);
      if (ds) ds->Next();
    }
    // The last line may be incomplete: 7 rows in 3 columns leave one cell whose height has not
    // been counted yet.
    if (column > 0) y_ += rowMax;
    // Closes every level still open, innermost first.
    if (count > 0)
      for (size_t k = g.groupFooters.size(); k-- > 0;) PrintBand(*g.groupFooters[k]);
    reprint_.resize(reprintBase);
    if (g.header && g.header->ReprintOnNewPage && !reprint_.empty()) reprint_.pop_back();
    // Done before the footer's real printing: the reserved room becomes available to it, and a
    // page break it causes does not print it a second time as a closer.
    if (closes) {
      closers_.pop_back();
      limit_ += g.footer->Height;
    }
    if (g.footer) PrintBand(*g.footer);
  }

  // ---------------------------------------------------------------- bands
  bool PrintBand(TBand& band) {
    auto inst = Build(band);
    // A band that is hidden or whose condition fails also suppresses its child.
    if (!inst) return false;
    // Ignored while the sheet has no content yet, so the first band does not leave a blank sheet
    // behind.
    if (band.StartNewPage && y_ > contentTop_ && !inPageStart_) NewPage();
    Place(std::move(*inst), band);
    if (!band.Child.empty()) {
      // The child goes through PrintBand, so it has its own condition, page break and child. The
      // comparison stops a band that names itself from recursing.
      if (TBand* child = r_.Template()->FindBand(*page_, band.Child); child && child != &band) PrintBand(*child);
    }
    return true;
  }

  // Puts a built band on the sheet, moving to new sheets as needed. The small tolerance lets a
  // band that fills the space exactly stay, despite rounding.
  void Place(BandInstance inst, const TBand& band) {
    if (y_ + inst.height <= limit_ + 1e-6 || inPageStart_) {
      Emit(inst, y_, 0);
      y_ += inst.height;
      return;
    }
    // An unsplittable band goes whole to the next sheet. If the current one has no content yet, a
    // new one would offer no more room, so the band is printed here even if it runs past the
    // limit.
    if (!band.AllowSplit) {
      if (y_ > contentTop_) NewPage();
      Emit(inst, y_, 0);
      y_ += inst.height;
      return;
    }
    // Each turn fills the rest of one sheet and carries the remainder on. The counter bounds the
    // work should the remainder never become small enough.
    for (int guard = 0; guard < 10000; ++guard) {
      const double avail = limit_ - y_;
      if (inst.height <= avail + 1e-6) break;
      BandInstance rest;
      BandInstance first = Split(inst, avail, rest);
      // Nothing could be cut off: no item was placed and the remainder is as tall as before. A
      // fresh sheet is tried once before giving up.
      if (first.items.empty() && rest.height >= inst.height - 1e-6) {
        if (y_ > contentTop_) { NewPage(); continue; }
        break;  // nothing fits even on an empty page: print it whole
      }
      Emit(first, y_, 0);
      y_ += first.height;
      NewPage();
      inst = std::move(rest);
    }
    Emit(inst, y_, 0);
    y_ += inst.height;
  }

  // Cuts a band at `avail` mm: what fits stays in the result, the rest moves to `rest`.
  BandInstance Split(const BandInstance& inst, double avail, BandInstance& rest) {
    BandInstance first;
    // The upper part takes all the space left. The remainder's height comes from its items, so
    // blank space below the last of them is not carried over.
    first.height = avail;
    rest.items.clear();
    rest.height = 0;
    for (const BandItem& b : inst.items) {
      const TPreparedItem& it = b.item;
      if (it.Y + it.H <= avail + 1e-6) {
        first.items.push_back(b);
        continue;
      }
      if (it.Y >= avail - 1e-6) {
        BandItem moved = b;
        // Positions restart at the cut: with 10 mm available, an item at 14 is placed at 4.
        moved.item.Y -= avail;
        rest.height = std::max(rest.height, moved.item.Y + moved.item.H);
        rest.items.push_back(std::move(moved));
        continue;
      }
      // Text is cut between lines. With a 1 mm gap, 4 mm lines and 10 mm left, two lines fit (1 +
      // 8 = 9) and a third would need 13. Sideways text cannot be cut this way and falls to the
      // last case.
      if (b.isText && !Sideways(it.Rotation)) {
        size_t fit = 0;
        while (fit < b.lines.size() && b.gapY + (fit + 1) * b.lineH <= avail - it.Y + 1e-6) ++fit;
        BandItem head = b, tail = b;
        head.lines.assign(b.lines.begin(), b.lines.begin() + static_cast<std::ptrdiff_t>(fit));
        head.widths.assign(b.widths.begin(), b.widths.begin() + static_cast<std::ptrdiff_t>(fit));
        head.item.H = avail - it.Y;
        // Both parts align to the top, so the lines read on from one sheet to the next without a
        // gap from centring.
        head.valign = TVAlign::Top;
        tail.lines.assign(b.lines.begin() + static_cast<std::ptrdiff_t>(fit), b.lines.end());
        tail.widths.assign(b.widths.begin() + static_cast<std::ptrdiff_t>(fit), b.widths.end());
        tail.item.Y = 0;
        // Cutting between lines can leave the tail needing more than the geometric remainder. A 14
        // mm text with three such lines, cut at 10, leaves 4 mm, but its last line needs 6 with
        // both gaps.
        tail.item.H = std::max(it.Y + it.H - avail, 2 * b.gapY + tail.lines.size() * b.lineH);
        tail.valign = TVAlign::Top;
        // If not even one line fits, the upper part is dropped so no empty frame stays behind, and
        // the whole text moves on.
        if (fit > 0) first.items.push_back(std::move(head));
        rest.height = std::max(rest.height, tail.item.H);
        rest.items.push_back(std::move(tail));
      } else if (it.Kind == TPreparedItem::TKind::Rect || it.Kind == TPreparedItem::TKind::Line) {
        // Rectangles and lines are cut exactly: the two heights add up to the original, so borders
        // continue on the next sheet.
        BandItem head = b, tail = b;
        head.item.H = avail - it.Y;
        tail.item.Y = 0;
        tail.item.H = it.Y + it.H - avail;
        first.items.push_back(std::move(head));
        rest.height = std::max(rest.height, tail.item.H);
        rest.items.push_back(std::move(tail));
      } else {
        // Pictures, bars and sideways text stay in one piece and start at the top of the
        // remainder.
        BandItem moved = b;
        moved.item.Y = 0;
        rest.height = std::max(rest.height, moved.item.H);
        rest.items.push_back(std::move(moved));
      }
    }
    return first;
  }

  void Emit(BandInstance& inst, double y, double x) {
    for (BandItem& b : inst.items) {
      // Runs are written into the item, so this has to come before the item is moved away.
      if (b.isText) FinishText(b);
      // Each instance is emitted once: its items move to the page.
      TPreparedItem& item = cur_->Items.emplace_back(std::move(b.item));
      item.Y += y;
      item.X += x;
      if (b.marker) markers_.push_back(Marker{curIndex_, cur_->Items.size() - 1, b.halign});
    }
  }

  // Evaluates a band with the current row and page and measures it, without placing it. An empty
  // result means the band is not to be printed.
  std::optional<BandInstance> Build(TBand& band) {
    // The event runs before Visible and PrintIf are read, so a handler can change both.
    if (r_.OnBeforePrint) r_.OnBeforePrint(band);
    if (!band.Visible || !Condition(band.PrintIf)) return std::nullopt;
    // A band made for surplus text is printed only while some is waiting for it.
    if (HoldsOverflow(band) && !HasOverflow(band)) return std::nullopt;
    BandInstance inst;
    bool stretched = false;
    // A text that grew: its horizontal extent, its designed bottom and the height it gained.
    struct Growth {
      double left, right, bottom, grow;
    };
    std::vector<Growth> growths;
    inst.items.reserve(band.Objects.size());
    for (const auto& op : band.Objects) {
      TReportObject& o = *op;
      if (r_.OnBeforePrint) r_.OnBeforePrint(o);
      if (!o.Visible || !Condition(o.PrintIf)) continue;
      BandItem b;
      b.item.Name = o.Name;
      b.item.X = o.Left;
      b.item.Y = o.Top;
      b.item.W = o.Width;
      b.item.H = o.Height;
      // Recorded against the designed heights, before any growth changes them.
      b.reachesBottom = std::fabs(o.Top + o.Height - band.Height) < 0.01;
      switch (o.Kind) {
        case TObjectKind::Text: {
          auto& t = static_cast<TTextObject&>(o);
          double needed = LayoutText(t, b);
          if (t.Stretch && needed > o.Height + 1e-6) {
            growths.push_back({o.Left, o.Left + o.Width, o.Top + o.Height, needed - o.Height});
            b.item.H = needed;
            stretched = true;
          }
          break;
        }
        case TObjectKind::Line: {
          auto& l = static_cast<TLineObject&>(o);
          b.item.Kind = TPreparedItem::TKind::Line;
          b.item.LineWidth = l.LineWidth;
          b.item.Color = l.Color;
          b.item.Dashed = l.Dashed;
          break;
        }
        case TObjectKind::Shape: {
          auto& s = static_cast<TShapeObject&>(o);
          b.item.Kind = TPreparedItem::TKind::Rect;
          b.item.Frame = s.Frame;
          b.item.Fill = s.Fill;
          b.item.Radius = s.Radius;
          break;
        }
        case TObjectKind::Picture: {
          auto& p = static_cast<TPictureObject&>(o);
          b.item.Kind = TPreparedItem::TKind::Image;
          b.item.Image = PictureOf(p);
          b.item.KeepAspectRatio = p.KeepAspectRatio;
          b.item.Center = p.Center;
          // An object without a picture adds no item, so it does not count towards the band's
          // height either.
          if (!b.item.Image) continue;
          break;
        }
        case TObjectKind::Barcode: {
          auto& bc = static_cast<TBarcodeObject&>(o);
          b.item.Kind = TPreparedItem::TKind::Bars;
          b.item.Text = Eval(bc.Expression, {}, false);
          b.item.Bars = std::make_shared<const std::vector<QRectF>>(
              Code128Bars(rtl::Trim(b.item.Text), o.Width, o.Height, bc.QuietZone));
          break;
        }
        case TObjectKind::QRCode: {
          auto& q = static_cast<TQRCodeObject&>(o);
          b.item.Kind = TPreparedItem::TKind::Bars;
          b.item.Text = Eval(q.Expression, {}, false);
          b.item.Bars = std::make_shared<const std::vector<QRectF>>(
              QRCodeModules(rtl::Trim(b.item.Text), q.Level, q.QuietZone, o.Width, o.Height));
          break;
        }
        case TObjectKind::Band: continue;
      }
      inst.items.push_back(std::move(b));
    }
    // Objects below a grown text move down with it.
    if (stretched) {
      for (BandItem& b : inst.items) {
        double shift = 0;
        // The largest growth counts, not the sum: an object under two neighbours that grew by 4
        // and 6 moves down 6. A text that does not overlap the object horizontally leaves it in
        // place.
        for (const Growth& g : growths)
          if (b.item.Y >= g.bottom - 1e-6 && b.item.X < g.right - 1e-6 && b.item.X + b.item.W > g.left + 1e-6)
            shift = std::max(shift, g.grow);
        b.item.Y += shift;
      }
    }
    double bottom = 0;
    for (const BandItem& b : inst.items) bottom = std::max(bottom, b.item.Y + b.item.H);
    // Content can always make a band taller than designed; only Shrink lets it become shorter.
    inst.height = band.Shrink ? bottom : std::max(band.Height, bottom);
    if (stretched) {
      // Cells that end at the band's bottom keep ending there, so table rows stay square.
      for (BandItem& b : inst.items)
        if (b.reachesBottom && b.item.Kind != TPreparedItem::TKind::Bars &&
            b.item.Kind != TPreparedItem::TKind::Image)
          b.item.H = inst.height - b.item.Y;
    }
    return inst;
  }

  bool HoldsOverflow(const TBand& band) const {
    if (overflowTargets_.empty()) return false;
    for (const auto& op : band.Objects)
      if (op->Kind == TObjectKind::Text && overflowTargets_.count(op->Name)) return true;
    return false;
  }
  bool HasOverflow(const TBand& band) const {
    for (const auto& op : band.Objects)
      if (op->Kind == TObjectKind::Text && overflowTargets_.count(op->Name)) {
        auto it = overflow_.find(op->Name);
        if (it != overflow_.end() && !it->second.isEmpty()) return true;
      }
    return false;
  }

  // Evaluates and breaks the text into lines; returns the height it needs.
  double LayoutText(const TTextObject& t, BandItem& b) {
    b.isText = true;
    b.item.Kind = TPreparedItem::TKind::Text;
    // A receiving text ignores its own Text. Erasing the entry makes HasOverflow false, so the
    // same lines are not printed again.
    if (overflowTargets_.count(t.Name)) {
      // The lines another text could not hold, printed once.
      auto it = overflow_.find(t.Name);
      b.item.Text = it == overflow_.end() ? std::string() : it->second.toStdString();
      if (it != overflow_.end()) overflow_.erase(it);
    } else {
      b.item.Text = Eval(t.Text, t.Format, t.HideZeros);
    }
    b.marker = b.item.Text.find(kTotalMarker) != std::string::npos;
    b.item.Rotation = t.Rotation;
    b.item.Frame = t.Frame;
    b.item.Fill = t.Fill;
    b.item.Color = t.Style.Color;
    b.halign = t.Style.HAlign;
    b.valign = t.Style.VAlign;
    b.gapX = t.Style.GapX;
    b.gapY = t.Style.GapY;
    const bool side = Sideways(t.Rotation);
    // As in FinishText, sideways text is broken along the object's height.
    const double boxW = side ? t.Height : t.Width, boxH = side ? t.Width : t.Height;
    const double avail = std::max(0.0, boxW - 2 * b.gapX);
    const QString text = QString::fromStdString(b.item.Text);
    double size = t.Style.FontSize;
    // A minimum above the font size does not enlarge the text.
    const double floor = std::min(size, t.Style.MinSize);
    const TFontEntry* fe = nullptr;
    // Without AutoShrink the first pass is final. Otherwise the text is broken again at each
    // smaller size until it fits both ways or reaches the minimum; lines, widths and font all come
    // from the same pass.
    for (int attempt = 0; attempt < 40; ++attempt) {
      fe = &FontFor(t.Style.FontName, size, t.Style.Bold, t.Style.Italic, t.Style.Underline);
      Wrap(text, *fe, avail, t.Style.WordWrap, b);
      b.lineH = fe->LineSpacing / kUnitsPerMm + t.Style.LineSpacing;
      if (!t.AutoShrink || size <= floor) break;
      double widest = 0;
      for (double w : b.widths) widest = std::max(widest, w);
      const bool tooWide = widest > avail + 1e-6;
      const bool tooTall = 2 * b.gapY + b.lines.size() * b.lineH > boxH + 1e-6;
      if (!tooWide && !tooTall) break;
      double next = size - 0.25;
      // Unwrapped text narrows in proportion to its size, so it can jump: 12 points, 40 mm wide in
      // 30 available, goes straight to 9 instead of stepping down by quarters.
      if (!t.Style.WordWrap && tooWide && widest > 0) next = std::min(next, size * avail / widest);
      // Rounded down to a quarter point, so 8.9 becomes 8.75, but not below the minimum.
      size = std::max(floor, std::floor(next * 4) / 4);
    }
    b.item.Face = fe;
    b.ascent = fe->Ascent / kUnitsPerMm;
    if (!t.Overflow.empty()) {
      size_t fit = 0;
      while (fit < b.lines.size() && 2 * b.gapY + (fit + 1) * b.lineH <= boxH + 1e-6) ++fit;
      QString rest;
      // The surplus is put back together as running text: a line end stays a line end, a wrap
      // becomes a space again and a cut word is rejoined. The receiving text can then wrap it to
      // its own width.
      for (size_t i = fit; i < b.lines.size(); ++i) {
        rest += b.lines[i];
        if (i + 1 < b.lines.size() && b.joins[i]) rest += QChar(b.joins[i]);
      }
      b.lines.resize(fit);
      b.widths.resize(fit);
      b.joins.resize(fit);
      // Stored even when empty, which replaces whatever an earlier row left for the same target.
      overflow_[t.Overflow] = rest;
    }
    return 2 * b.gapY + b.lines.size() * b.lineH;
  }

  // Fills lines, widths and joins in step, one entry each per line. Empty text gives no lines at
  // all, so it needs only the gaps.
  static void Wrap(const QString& text, const TFontEntry& m, double availMm, bool wordWrap, BandItem& b) {
    b.lines.clear();
    b.widths.clear();
    b.joins.clear();
    if (text.isEmpty()) return;
    // Widths are compared in the font's own units and converted to millimetres only when stored.
    const double avail = availMm * kUnitsPerMm;
    auto push = [&](const QString& line, char join = '\n') {
      b.lines.push_back(line);
      b.widths.push_back(m.Width(line) / kUnitsPerMm);
      b.joins.push_back(join);
    };
    const bool breaks = text.contains(QChar('\n')) || text.contains(QChar('\r'));
    if (!breaks && (!wordWrap || m.Width(text) <= avail)) {
      push(text);
      return;
    }
    QString normalized = text;
    // The pair is replaced first; otherwise each "\r\n" would become two line breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QChar('\r'), QChar('\n'));
    const QStringList paragraphs = normalized.split(QChar('\n'));
    for (const QString& para : paragraphs) {
      // An empty paragraph also passes here and gives an empty line, which keeps blank lines in
      // the text.
      if (!wordWrap || m.Width(para) <= avail) {
        push(para);
        continue;
      }
      QString line;
      double lineW = 0;
      // Tells a line not yet started from one that is empty. Splitting at spaces gives empty words
      // for repeated or leading spaces, and those must still count.
      bool open = false;
      const double space = m.Advance(QChar(' '));
      const QStringList words = para.split(QChar(' '));
      for (QString word : words) {
        double w = m.Width(word);
        if (open && lineW + space + w <= avail) {
          line += QChar(' ');
          line += word;
          lineW += space + w;
          continue;
        }
        if (open) push(line, ' ');
        while (w > avail && word.size() > 1) {
          // At least one character is taken each time, so the loop advances even when a single
          // letter is wider than the box. Where four letters fit, ABCDEFGHIJ gives ABCD and EFGH,
          // and IJ stays open for the next word.
          int n = 1;
          while (n < word.size() && m.Width(word.left(n + 1)) <= avail) ++n;
          push(word.left(n), 0);
          word = word.mid(n);
          w = m.Width(word);
        }
        line = word;
        lineW = w;
        open = true;
      }
      push(line);
    }
  }

  // Looks for an embedded picture, then a field, then a file. An unknown data set or field is an
  // error, but a missing picture returns null and Build skips the object.
  std::shared_ptr<const QImage> PictureOf(const TPictureObject& p) {
    if (!p.Picture.isNull()) return std::make_shared<const QImage>(p.Picture);
    std::string key, bytes;
    if (!p.DataSet.empty()) {
      rtl::TClientDataSet* ds = r_.FindDataSet(p.DataSet);
      if (!ds) throw EReportError("Conjunto de dados \"" + p.DataSet + "\" não encontrado no relatório.");
      rtl::TField* f = ds->FindField(p.Field);
      if (!f) throw EReportError("Campo \"" + p.Field + "\" não encontrado no conjunto de dados \"" + p.DataSet + "\".");
      if (!ds->Active() || f->IsNull()) return nullptr;
      bytes = f->AsString();
      if (bytes.empty()) return nullptr;
      // The bytes themselves are the key, so rows holding the same picture share one decoded
      // image.
      key = "data:" + bytes;
    } else if (!p.File.empty()) {
      std::string path = Eval(p.File, {}, false);
      if (!rtl::FileExists(path)) return nullptr;
      key = "file:" + path;
      bytes = rtl::ReadFileBytes(path);
    } else {
      return nullptr;
    }
    return PictureCache(key, bytes);
  }

  // Keeps up to four decoded images for as long as the program runs, across reports. The one added
  // longest ago goes first, and a hit does not change the order. Items hold their own shared
  // pointers, so dropping an image here does not take it from a page.
  static std::shared_ptr<const QImage> PictureCache(const std::string& key, const std::string& bytes) {
    static std::list<std::pair<std::string, std::shared_ptr<const QImage>>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->first == key) return it->second;
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) return nullptr;
    auto shared = std::make_shared<const QImage>(std::move(img));
    cache.emplace_front(key, shared);
    if (cache.size() > 4) cache.pop_back();
    return shared;
  }

  // ---------------------------------------------------------------- expressions
  // A text cut into its literal parts and its [expressions], each expression
  // split from its mask and classified once per report run: the same texts are
  // evaluated again for every row and every page.
  struct TPiece {
    enum class TKind { Literal, Page, TotalPages, Line, Date, Time, Field, Other } kind = TKind::Literal;
    std::string text;  // the literal, or the expression trimmed
    // Tells an empty mask from none: in [x|] the empty one still replaces the object's format.
    bool ownMask = false;
    std::string mask;
    std::string dataSet, field;  // of a field reference
  };

  // The mask starts at the first bar outside quotes, so a bar in a quoted field name does not cut
  // it. Names ending in # must match exactly, while Date and Time ignore case.
  static TPiece ParsePiece(const std::string& inner) {
    TPiece p;
    std::string expr = inner;
    char quote = 0;
    for (size_t k = 0; k < inner.size(); ++k) {
      char c = inner[k];
      if (quote) { if (c == quote) quote = 0; continue; }
      if (c == '"' || c == '\'') { quote = c; continue; }
      if (c == '|') { expr = inner.substr(0, k); p.mask = inner.substr(k + 1); p.ownMask = true; break; }
    }
    p.text = rtl::Trim(expr);
    using K = TPiece::TKind;
    if (p.text == "Page#") p.kind = K::Page;
    else if (p.text == "TotalPages#") p.kind = K::TotalPages;
    else if (p.text == "Line#") p.kind = K::Line;
    else if (rtl::SameText(p.text, "Date")) p.kind = K::Date;
    else if (rtl::SameText(p.text, "Time")) p.kind = K::Time;
    else if (SplitField(p.text, p.dataSet, p.field)) p.kind = K::Field;
    else p.kind = K::Other;
    return p;
  }

  // The returned reference must outlive further insertions, since a variable met while evaluating
  // one text can parse another. References to unordered_map elements survive that.
  const std::vector<TPiece>& Pieces(const std::string& text) {
    auto found = pieces_.find(text);
    if (found != pieces_.end()) return found->second;
    std::vector<TPiece> pieces;
    auto literal = [&](std::string_view t) {
      if (t.empty()) return;
      if (pieces.empty() || pieces.back().kind != TPiece::TKind::Literal) pieces.emplace_back();
      pieces.back().text += t;
    };
    for (size_t i = 0; i < text.size();) {
      if (text[i] != '[') {
        const size_t next = std::min(text.find('[', i), text.size());
        literal(std::string_view(text).substr(i, next - i));
        i = next;
        continue;
      }
      size_t j = i + 1;
      char quote = 0;
      // A closing bracket inside quotes belongs to the expression, so field names may contain one.
      while (j < text.size() && (quote || text[j] != ']')) {
        if (quote) { if (text[j] == quote) quote = 0; }
        else if (text[j] == '"' || text[j] == '\'') quote = text[j];
        ++j;
      }
      // An opening bracket that is never closed is plain text, along with everything after it.
      if (j >= text.size()) { literal(std::string_view(text).substr(i)); break; }
      pieces.push_back(ParsePiece(text.substr(i + 1, j - i - 1)));
      i = j + 1;
    }
    return pieces_.emplace(text, std::move(pieces)).first->second;
  }

  std::string Eval(const std::string& text, const std::string& format, bool hideZeros) {
    if (text.find('[') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (const TPiece& p : Pieces(text)) {
      // An expression's own mask wins over the format of the text object.
      if (p.kind == TPiece::TKind::Literal) out += p.text;
      else out += ValueOf(p, p.ownMask ? p.mask : format, hideZeros);
    }
    return out;
  }

  std::string ValueOf(const TPiece& p, const std::string& mask, bool hideZeros) {
    using K = TPiece::TKind;
    switch (p.kind) {
      case K::Literal: return p.text;
      case K::Page: return rtl::IntToStr(pageNo_);
      // Gives the marker instead of a number; Run replaces it at the end.
      case K::TotalPages: return kTotalMarker;
      case K::Line: return rtl::IntToStr(line_);
      case K::Date: return rtl::DateToStr(rtl::Date());
      case K::Time: return rtl::TimeToStr(rtl::Time());
      case K::Field: {
        const rtl::TField* field = nullptr;
        rtl::Variant v;
        FieldValue(p.dataSet, p.field, v, field);
        return Format(v, field, mask, hideZeros);
      }
      case K::Other: break;
    }
    const std::string& expr = p.text;
    const rtl::TField* field = nullptr;
    rtl::Variant v;
    // Variables are looked up before the OnGetValue event, so one of the same name hides the
    // event's answer. A variable's value may be a field reference, a quoted text, a number or a
    // text with expressions, tried in that order.
    for (const auto& [name, value] : r_.Variables) {
      if (!rtl::SameText(name, expr)) continue;
      std::string e = rtl::Trim(value);
      if (FieldValue(e, v, field)) return Format(v, field, mask, hideZeros);
      if (e.size() >= 2 && e.front() == '\'' && e.back() == '\'') return Unquote(e);
      double d = 0;
      if (rtl::TryStrToFloat(e, d)) return Format(rtl::Variant(d), nullptr, mask, hideZeros);
      return Eval(e, mask, hideZeros);
    }
    if (r_.OnGetValue && r_.OnGetValue(expr, v)) return Format(v, nullptr, mask, hideZeros);
    // The exception ends the run, and PrepareReport removes the sheets already made.
    throw EReportError("Expressão desconhecida no relatório: [" + expr + "]");
  }

  // DataSet."Field"
  static bool SplitField(const std::string& expr, std::string& dataSet, std::string& field) {
    size_t dot = expr.find(".\"");
    // The length test refuses a text such as A." where one quote would serve as both the opening
    // and the closing one.
    if (dot == std::string::npos || dot == 0 || expr.back() != '"' || expr.size() < dot + 3) return false;
    dataSet = rtl::Trim(expr.substr(0, dot));
    // In Customers."Name" the dot is at 9 and the length is 16, so 4 characters are taken from
    // position 11: Name.
    field = expr.substr(dot + 2, expr.size() - dot - 3);
    return true;
  }

  // False means the text is not written as a field reference. If it is but the data set or field
  // does not exist, the other overload throws.
  bool FieldValue(const std::string& expr, rtl::Variant& v, const rtl::TField*& field) {
    std::string dsName, fieldName;
    if (!SplitField(expr, dsName, fieldName)) return false;
    FieldValue(dsName, fieldName, v, field);
    return true;
  }

  void FieldValue(const std::string& dsName, const std::string& fieldName, rtl::Variant& v,
                  const rtl::TField*& field) {
    rtl::TClientDataSet* ds = r_.FindDataSet(dsName);
    if (!ds) throw EReportError("Conjunto de dados \"" + dsName + "\" não encontrado no relatório.");
    field = ds->FindField(fieldName);
    if (!field)
      throw EReportError("Campo \"" + fieldName + "\" não encontrado no conjunto de dados \"" + dsName + "\".");
    // A closed data set gives a null value, which Format turns into empty text.
    v = ds->Active() ? field->Value() : rtl::Variant();
  }

  static std::string Format(const rtl::Variant& v, const rtl::TField* f, const std::string& mask, bool hideZeros) {
    using K = rtl::Variant::Kind;
    switch (v.kind()) {
      case K::Null: return {};
      case K::Integer: case K::Float: case K::Currency: {
        // Tested before the mask, which would otherwise print something like 0,00.
        if (hideZeros && v.AsFloat() == 0) return {};
        // A mask takes precedence over the field's own display format.
        if (!mask.empty()) return rtl::FormatFloat(mask, v.AsFloat(), ',', '.');
        if (f && !f->IsBlob()) return f->DisplayText();
        return v.AsString();
      }
      case K::DateTime:
        if (!mask.empty()) return rtl::FormatDateTime(mask, v.AsFloat());
        if (f) return f->AsString();
        return v.AsString();
      default:
        return v.AsString();
    }
  }

  // An empty condition holds. Without an operator the value decides: empty, 0 and False in any
  // case mean no.
  bool Condition(const std::string& c) {
    if (c.empty()) return true;
    size_t len = 0;
    // The operator is looked for before anything is evaluated, so a "<" inside a field's value is
    // not mistaken for one.
    size_t at = FindOperator(c, len);
    if (at == std::string::npos) {
      std::string v = rtl::Trim(Eval(c, {}, false));
      return !v.empty() && v != "0" && !rtl::SameText(v, "False");
    }
    std::string op = c.substr(at, len);
    std::string left = rtl::Trim(Eval(rtl::Trim(c.substr(0, at)), {}, false));
    std::string rhs = rtl::Trim(c.substr(at + len));
    // A quoted right-hand side is taken literally, so brackets inside it are not evaluated.
    std::string right = rhs.size() >= 2 && rhs.front() == '\'' ? Unquote(rhs) : rtl::Trim(Eval(rhs, {}, false));
    int cmp;
    double a = 0, b = 0;
    // Numbers compare by value when both sides are numeric: 10 is greater than 9, although as text
    // it would come first.
    if (ParseNumber(left, a) && ParseNumber(right, b)) cmp = a < b ? -1 : (a > b ? 1 : 0);
    else cmp = left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
    if (op == "=") return cmp == 0;
    if (op == "<>") return cmp != 0;
    if (op == "<") return cmp < 0;
    if (op == ">") return cmp > 0;
    if (op == "<=") return cmp <= 0;
    if (op == ">=") return cmp >= 0;
    return false;
  }

  TReport& r_;
  TPreparedPages& pages_;
  const int firstPage_;
  const TReportPage* page_ = nullptr;
  TPreparedPage* cur_ = nullptr;
  int curIndex_ = -1;
  int pageNo_ = 0;
  int line_ = 0;
  // Millimetres measured from the top margin, not from the paper's edge.
  double y_ = 0, limit_ = 0, contentTop_ = 0;
  bool inPageStart_ = false;
  bool titlesPending_ = false;
  std::vector<TBand*> titles_, pageHeaders_, pageFooters_, overlays_, summaries_;
  std::list<Group> groups_;
  // Used as a stack: each open table or group adds its header and takes it off when it ends.
  std::vector<TBand*> reprint_;
  std::vector<BandInstance> footers_;
  std::vector<TBand*> closers_;  // footers of the open tables, printed at every page break
  std::set<std::string> overflowTargets_;
  // Keyed by the receiving text's name; holds what is waiting to be printed there.
  std::unordered_map<std::string, QString> overflow_;
  std::vector<Marker> markers_;
  // Belongs to the Layout, so parsed texts are dropped when the run ends.
  std::unordered_map<std::string, std::vector<TPiece>> pieces_;
};

}  // namespace

bool TReport::PrepareReport(bool clearLastReport) {
  if (!template_) throw EReportError("Nenhum modelo de relatório carregado.");
  EnsureFonts();
  if (clearLastReport) pages_.Clear();
  // Taken after the optional clearing, so it marks where this run's sheets begin.
  const int before = pages_.Count();
  try {
    Layout layout(*this, pages_);
    layout.Run();
  } catch (...) {
    // A failed run leaves no partial output: its sheets are removed, those from before stay, and
    // the caller still gets the error.
    pages_.Truncate(before);
    throw;
  }
  // Each template page gives at least one sheet, so false means the template has no pages.
  return pages_.Count() > before;
}

}  // namespace report
