#pragma once
// The modal preview of a prepared report: page through, zoom, print, save as PDF.
#include <QDialog>

class QLabel;
class QScrollArea;

namespace report {

class TReport;

class TPreviewDialog : public QDialog {
public:
  explicit TPreviewDialog(TReport& report, QWidget* parent = nullptr);

  int PageIndex() const { return page_; }
  int PageCount() const;
  void SetPage(int index);   // clamped to the pages there are
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom); // 1.0 = real size on a 96-dpi screen; 0.25 .. 4
  void PrintReport();        // errors are shown in a message box
  void SaveAsPdf();          // asks for the file through the report's OnSelectFile

private:
  void AjustarATela();
  void Refresh();
  TReport& report_;
  int page_ = 0;
  double zoom_ = 1.0;
  QScrollArea* scroll_ = nullptr;
  QLabel* view_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace report
