/*
 * A modal wizard dialog with a header, a stack of pages and a Back, Next, Finish and Cancel row.
 * AddPage adds pages in order. SetActivePage shows one page, runs its OnInitDialog once and its
 * OnSetActive each time, and the pages enable buttons through SetButtons. Each Press method asks
 * the active page before it moves, and any reject marks the sheet cancelled so later presses do
 * nothing.
 */
#include "updater/ui/wizardsheet.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace frelvane {

WizardSheet::WizardSheet(const std::string& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QVBoxLayout(this);
  header_ = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header_);
  auto* headerTexts = new QVBoxLayout;
  headerTitle_ = new QLabel(header_);
  QFont bold = headerTitle_->font();
  bold.setBold(true);
  headerTitle_->setFont(bold);
  headerSubtitle_ = new QLabel(header_);
  headerSubtitle_->setWordWrap(true);
  headerTexts->addWidget(headerTitle_);
  headerTexts->addWidget(headerSubtitle_);
  headerRow->addLayout(headerTexts, 1);
  headerPicture_ = new QLabel(header_);
  headerPicture_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  headerRow->addWidget(headerPicture_);
  layout->addWidget(header_);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);

  auto* buttons = new QHBoxLayout;
  buttonRow_ = buttons;
  back_ = new QPushButton(this);
  next_ = new QPushButton(this);
  finish_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  // The buttons start in English; TranslateButtons can be called again with another language.
  TranslateButtons(EnglishLanguage());
  buttons->addStretch();
  for (QPushButton* b : {back_, next_, finish_, cancel_}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(back_, &QPushButton::clicked, this, [this] { PressBack(); });
  connect(next_, &QPushButton::clicked, this, [this] { PressNext(); });
  connect(finish_, &QPushButton::clicked, this, [this] { PressFinish(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Every button starts disabled, with Next showing, until a page sets its own buttons.
  SetButtons(0);
}

void WizardSheet::TranslateButtons(const CLanguage& language) {
  const std::pair<QPushButton*, const char*> texts[] = {
      {back_, LanguageKey("< Back")},
      {next_, LanguageKey("Next >")},
      {finish_, LanguageKey("Finish")},
      {cancel_, LanguageKey("Cancel")}};
  for (const auto& [button, key] : texts) {
    button->setText(QString::fromStdString(language.Translate("MAIN", key)));
  }
}

void WizardSheet::SetHeaderPicture(const QImage& picture) {
  headerPicture_->setPixmap(QPixmap::fromImage(picture));
}

void WizardSheet::AddButtonRowWidget(QWidget* widget) {
  // Each widget goes to the left of the stretch, after those already added: the first at index 0,
  // the second at 1.
  buttonRow_->insertWidget(leftWidgets_++, widget);
}

void WizardSheet::AddPage(WizardPage* page) {
  // pages_ follows the stack's order, so one index names the same page in both; the sheet pointer
  // lets the page set the buttons.
  page->sheet_ = this;
  pages_.push_back(page);
  stack_->addWidget(page);
}

int WizardSheet::activeIndex() const { return stack_->currentIndex(); }

WizardPage* WizardSheet::activePage() const {
  const int i = activeIndex();
  // Returns nullptr when the stack is empty or its index is out of range.
  return i >= 0 && i < static_cast<int>(pages_.size()) ? pages_[i] : nullptr;
}

void WizardSheet::ShowHeader(const WizardPage& page) {
  header_->setVisible(!page.exterior);
  headerTitle_->setText(QString::fromStdString(page.headerTitle));
  headerSubtitle_->setText(QString::fromStdString(page.headerSubtitle));
}

void WizardSheet::showEvent(QShowEvent* event) {
  // The sheet is sized once, on the first show that does not come from the window system. If the
  // first page hides the header, its room is added anyway. Example: a hint of 400x300, a header of
  // 380x60 and spacing 6 give 400x366.
  if (!sized_ && !event->spontaneous()) {
    sized_ = true;
    QSize full = sizeHint();
    if (header_->isHidden()) {
      full.rheight() += header_->sizeHint().height() + layout()->spacing();
      full.setWidth(std::max(full.width(), header_->sizeHint().width()));
    }
    // Only grows: the sheet never shrinks below its current size.
    resize(size().expandedTo(full));
  }
  QDialog::showEvent(event);  // centres the dialog at its size
  shown_ = true;
}

void WizardSheet::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A page needing more room than the sheet was shown with makes the layout widen the sheet: it
  // grows about its centre, so a centred sheet stays centred. The user's own resizing (through the
  // window system) is left alone.
  if (!shown_ || event->spontaneous() || !event->oldSize().isValid()) return;
  // Growth is taken per axis, and shrinking counts as zero. Example: going from 500x400 to 540x400
  // moves the sheet 20 pixels left.
  const QSize grown = (event->size() - event->oldSize()).expandedTo(QSize(0, 0));
  if (!grown.isNull()) move(x() - grown.width() / 2, y() - grown.height() / 2);
}

void WizardSheet::SetActivePage(int index) {
  // An index out of range is ignored, so Next on the last page and Back on the first do nothing.
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  WizardPage* page = pages_[index];
  stack_->setCurrentIndex(index);
  ShowHeader(*page);
  if (!page->initialised_) {
    page->initialised_ = true;
    page->OnInitDialog();
  }
  page->OnSetActive();
}

void WizardSheet::SetButtons(int flags) {
  flags_ = flags;
  back_->setEnabled((flags & kWizardBack) != 0);
  next_->setEnabled((flags & kWizardNext) != 0);
  // Either finish flag puts Finish in Next's place; kWizardDisabledFinish shows it disabled.
  const bool finish = (flags & (kWizardFinish | kWizardDisabledFinish)) != 0;
  // The button that goes is hidden before the other shows: a row holding both for a moment would
  // widen the sheet for good.
  (finish ? next_ : finish_)->setVisible(false);
  (finish ? finish_ : next_)->setVisible(true);
  finish_->setEnabled((flags & kWizardFinish) != 0);
}

void WizardSheet::PressNext() {
  WizardPage* page = activePage();
  // After a cancel no page handler runs, and any answer other than kWizardGo keeps the current
  // page.
  if (cancelled_ || !page || page->OnWizardNext() != kWizardGo) return;
  SetActivePage(activeIndex() + 1);
}

void WizardSheet::PressBack() {
  WizardPage* page = activePage();
  if (cancelled_ || !page || page->OnWizardBack() != kWizardGo) return;
  SetActivePage(activeIndex() - 1);
}

void WizardSheet::PressFinish() {
  WizardPage* page = activePage();
  // The dialog closes only when the page's handler returns true.
  if (!cancelled_ && page && page->OnWizardFinish()) accept();
}

void WizardSheet::done(int result) {
  // Any reject marks the sheet cancelled: the Cancel button, closing the window, or a page calling
  // reject().
  if (result == QDialog::Rejected) cancelled_ = true;
  QDialog::done(result);
}

}  // namespace frelvane
