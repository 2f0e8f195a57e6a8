#include "updater/ui/qtprompter.hpp"

#include "updater/core/config.hpp"
#include "updater/core/language.hpp"
#include "updater/ui/pictures.hpp"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTranslator>

#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>

namespace frelvane {
namespace {

// A plain pointer that only EndApplication deletes: when Qt ends the program from inside its event
// loop (the display went away), an exit-time destructor would delete the object under the windows
// and the loop still on the stack, after Qt's own globals had ended.
QApplication*& Application() {
  static QApplication* app = nullptr;
  return app;
}

bool OnGuiThread() {
  return QCoreApplication::instance() &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs f on the GUI thread and waits for it.
template <class F>
void OnGui(F&& f) {
  if (OnGuiThread()) {
    f();
  } else {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f),
                              Qt::BlockingQueuedConnection);
  }
}

QMessageBox::StandardButtons BoxButtons(Buttons buttons) {
  switch (buttons) {
    case Buttons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::YesNo:
      break;
  }
  return QMessageBox::Yes | QMessageBox::No;
}

// Each answer and its button.
constexpr std::pair<Answer, QMessageBox::StandardButton> kAnswerButtons[] = {
    {Answer::Yes, QMessageBox::Yes},
    {Answer::No, QMessageBox::No},
    {Answer::Cancel, QMessageBox::Cancel},
    {Answer::Retry, QMessageBox::Retry},
};

QMessageBox::StandardButton BoxButton(Answer answer) {
  for (const auto& [a, button] : kAnswerButtons) {
    if (a == answer) return button;
  }
  return QMessageBox::No;
}

// The icon that shows a message's kind.
QMessageBox::Icon BoxIcon(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Error:
      return QMessageBox::Critical;
    case MessageKind::Plain:
      return QMessageBox::NoIcon;
    case MessageKind::Information:
      break;
  }
  return QMessageBox::Information;
}

// Escape and the close button give Cancel on a box that has it, else No.
Answer AnswerOf(int button) {
  for (const auto& [answer, b] : kAnswerButtons) {
    if (b == button) return answer;
  }
  return Answer::No;
}

// The language of the table in use, for Qt's own texts: a built-in table's; the user's for a
// language file, which does not say its language; English (none) without a table.
std::optional<QLocale> TableLocale(const CLanguage& language) {
  if (!language.builtinLocale().empty()) {
    return QLocale(QString::fromStdString(language.builtinLocale()));
  }
  if (language.table().empty()) return std::nullopt;
  return QLocale::system();
}

// Qt's translation of its own texts (the boxes' standard buttons, the edits' menus) into the
// table's language, where the system has it; else they stay English.
void LoadQtTranslation(QApplication& app) {
  const std::optional<QLocale> locale = TableLocale(CLanguage::Instance());
  if (!locale || locale->language() == QLocale::English || locale->language() == QLocale::C) {
    return;
  }
  auto* translator = new QTranslator(&app);
  if (translator->load(*locale, "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "frelvane";
  static char* argv[] = {name, nullptr};
  Application() = new QApplication(argc, argv);
  QApplication::setWindowIcon(AppIcon());  // icon 141 on every window
  LoadQtTranslation(*Application());
}

void ExecUntilRestart(QDialog& window) {
  // The request may come from a worker: the window is closed on the GUI thread, if still there.
  SetRestartRequestedHandler([target = QPointer<QDialog>(&window)] {
    QMetaObject::invokeMethod(
        qApp,
        [target] {
          if (target) target->reject();
        },
        Qt::QueuedConnection);
  });
  window.exec();
  SetRestartRequestedHandler({});
}

void EndApplication() { delete std::exchange(Application(), nullptr); }

void WaitServingEvents(const std::atomic<bool>& running) {
  if (!OnGuiThread()) return;
  while (running.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

QtPrompter::QtPrompter(std::function<void(const std::string&)> log)
    : fallback_(std::move(log)), mainThread_(std::this_thread::get_id()) {}

bool QtPrompter::Ready() const {
  if (QCoreApplication::instance()) return true;
  if (std::this_thread::get_id() != mainThread_ || !DisplayAvailable()) return false;
  EnsureApplication();
  return true;
}

Answer QtPrompter::Ask(const std::string& text, const std::string& title, Buttons buttons,
                       Answer defaultAnswer) {
  if (!Ready()) return fallback_.Ask(text, title, buttons, defaultAnswer);
  Answer answer = defaultAnswer;
  OnGui([&] {
    const QMessageBox::StandardButtons shown = BoxButtons(buttons);
    // A default that is not among the buttons would turn the box into Qt's old-style box.
    const QMessageBox::StandardButton preset =
        shown.testFlag(BoxButton(defaultAnswer)) ? BoxButton(defaultAnswer) : QMessageBox::NoButton;
    const auto button = QMessageBox::question(nullptr, QString::fromStdString(title),
                                              QString::fromStdString(text), shown, preset);
    answer = AnswerOf(button);
  });
  return answer;
}

void QtPrompter::ShowMessage(const std::string& text, const std::string& title, MessageKind kind) {
  if (!Ready()) {
    fallback_.ShowMessage(text, title, kind);
    return;
  }
  OnGui([&] {
    QMessageBox box(BoxIcon(kind), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
  });
}

}  // namespace frelvane
