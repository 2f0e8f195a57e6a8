# Fails when a core target links the kit, a kit-based ("_ui") library or Qt: LINKS holds the
# "target -> library" pairs found at configure time ("|"-separated), empty when there are none.
if(LINKS)
  string(REPLACE "|" ";" links "${LINKS}")
  list(TRANSFORM links PREPEND "links ")
  list(JOIN links "\n" text)
  message(FATAL_ERROR "Core code reaches Qt or the kit:\n${text}")
endif()
message(STATUS "no core target links Qt or the kit")
