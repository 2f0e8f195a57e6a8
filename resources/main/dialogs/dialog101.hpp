// Named ids of dialog 101, the memory transfer from the instrument ("Comunication"): the
// dialog and its controls. Plain constants.
#pragma once

namespace trx::transfer_ids {

inline constexpr int dialog = 101;
inline constexpr int begin = 1;
inline constexpr int cancel = 2;  // also Esc and the close button
inline constexpr int port_list = 1053;
inline constexpr int speed_list = 1054;
inline constexpr int port_label = 1055;
inline constexpr int speed_label = 1056;
inline constexpr int setup_box = 1057;
inline constexpr int usb_radio = 1058;    // connection group: 1 USB
inline constexpr int rs232_radio = 1059;  // 2 RS232
inline constexpr int status_box = 1060;
inline constexpr int serial_value = 1061;
inline constexpr int count_value = 1062;
inline constexpr int status_text = 1063;
inline constexpr int stop = 1064;
inline constexpr int load = 1067;  // "&Load to Mem"
inline constexpr int connection_label = 1068;
inline constexpr int serial_label = 1069;
inline constexpr int count_label = 1070;

}  // namespace trx::transfer_ids
