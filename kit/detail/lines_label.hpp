// A label of a fixed number of lines at its declared width: its text is broken into lines at
// that width, a text of more lines ends elided with the full text as the tip, and the label's
// size never follows its text, so that a longer message moves nothing in its dialog. Private
// to kit/. GUI thread only.
#pragma once

#include <QLabel>

namespace kit::detail {

class LinesLabel final : public QLabel {
public:
  LinesLabel(int lines, int width_px, QWidget* parent);
  void set_full_text(const QString& text);
  const QString& full_text() const { return full_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void show_lines();
  int lines_;
  QString full_;
};

}  // namespace kit::detail
