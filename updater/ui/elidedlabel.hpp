#pragma once
// A one-line label for texts that may be longer than its place (a failure that names a file): it
// shows as much as fits, ending with an ellipsis when the text is cut, and keeps the whole text as
// its tip. Its width follows the layout, never the text, so a long text cannot widen the window.
// Thread rule: GUI thread only. Ownership: a child of its parent widget. Failure: none.

#include <QLabel>

namespace frelvane {

class ElidedLabel final : public QLabel {
public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  // Shows text on one line, cut to the label's width; the whole text becomes the tip.
  void SetFullText(const QString& text);
  const QString& fullText() const { return full_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Elide();

  QString full_;
};

}  // namespace frelvane
