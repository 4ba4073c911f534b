#!/bin/sh
# Runs a test program on a virtual display with the accessibility bus up, so that Qt's
# accessibility bridge is active and accessibility events go out:
#   xvfb-run -a dbus-run-session -- sh with_a11y_bus.sh PROGRAM ARGS...
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 1
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
rc=$?
kill "$bus" 2>/dev/null
exit $rc
