// The About box (dialog 100): version and build date, the maker's name, a picture and two web
// links that open the maker's pages with the product and version in the query.
//
// GUI thread only. Links open through a replaceable URL opener (not owned); a link whose base
// address is empty is hidden. The result of opening a link is not examined.
#pragma once

#include <string>

#include "frame/ui/gwinterdlg.hpp"
#include "platform/launcher.hpp"
#include "platform/version.hpp"

namespace trx {

// "a.b.c.d.1027": the four version components in full and the build number.
std::string about_version_text(const ProgramVersion& v);

class T_ABOUTDLG final : public GWINTERDLG {
public:
  ProgramVersion version = program_version();
  int build_year = 0, build_month = 0, build_day = 0;  // 0: the build's own date
  std::string home_base;        // first link's base address ("" hides the link)
  std::string support_base;     // second link's base address
  UrlOpener* opener = nullptr;  // nullptr: the desktop's

  T_ABOUTDLG();
  // Shows the box modally over dialog `parent` (0: none) until OK or Esc.
  void show(int parent = 0);
  // The address a link opens ("" for another id).
  [[nodiscard]] std::string link_address(int link_id) const;

private:
  void init() override;
  bool handler(kit::Message message) override;
};

}  // namespace trx
