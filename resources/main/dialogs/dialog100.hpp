// Named ids of dialog 100, the About box: the dialog and its controls. Plain constants, no Qt.
#pragma once

namespace trx::about_ids {

inline constexpr int dialog = 100;
inline constexpr int version_label = 1;  // a label
inline constexpr int ok_press = 1;       // a press of id 1 (the kit's OK) closes the box too
inline constexpr int ok = 2;             // the "OK" command link; Esc and close press it too
inline constexpr int build_label = 9;
inline constexpr int maker_label = 10;
inline constexpr int picture = 1001;
inline constexpr int title_icon = 1003;
inline constexpr int link_icon = 1004;
inline constexpr int home_link = 9975;
inline constexpr int support_link = 9976;

}  // namespace trx::about_ids
