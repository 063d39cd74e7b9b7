# The sources of kr-sim, the simulated detector: one list for the native target and for the
# build-machine copy that a cross build makes (cmake/HostTools.cmake).
set(KR_SIM_SOURCES
  command_table.cpp
  crc32.cpp
  device.cpp
  device_commands.cpp
  event_log.cpp
  flash_image.cpp
  frame_parser.cpp
  identity_image.cpp
  line_pacer.cpp
  main.cpp
  options.cpp
  pty_link.cpp
  reply_writer.cpp
  serial_line.cpp
  sim_clock.cpp
  stop_signal.cpp
  text_codec.cpp
  usage.cpp)
list(TRANSFORM KR_SIM_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
