// For the test probes (kit/label_probe.cpp, kit/dialog_probe.cpp), Qt plugins no program links:
// keeps a file up to date with what a report says, every tenth of a second, replacing it whole
// (never seen half written) whenever the report changes. GUI thread only. Header only.
#pragma once

#include <QSaveFile>
#include <QTimer>

#include <utility>

namespace kit::detail {

template <class Report>
class ProbeFile final : public QObject {
public:
  ProbeFile(QString file, Report report) : file_(std::move(file)), report_(std::move(report)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { write(report_()); });
    timer->start(100);
  }

private:
  void write(const QString& text) {
    if (text == written_) return;
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(text.toUtf8());
    if (f.commit()) written_ = text;
  }

  QString file_;
  Report report_;
  QString written_;
};

// A probe that writes report() to the file the environment variable `file_variable` names; null
// when it names none.
template <class Report>
QObject* make_probe(const char* file_variable, Report report) {
  const QString file = qEnvironmentVariable(file_variable);
  return file.isEmpty() ? nullptr : new ProbeFile<Report>(file, std::move(report));
}

}  // namespace kit::detail
