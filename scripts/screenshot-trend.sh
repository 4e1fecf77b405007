#!/usr/bin/env bash
# Takes a picture of the real program under Xvfb with the trend window open beside the
# main window: sampling the simulated instrument, limits nominal 12.06 mΩ ± 0.1 % and
# the temperature correction of a copper conductor at 25 °C set in the trend window.
#   scripts/screenshot-trend.sh [live.png] [stored.png]
# The first picture shows the live tab, the second (if a name is given) the stored tab.
# Both are cropped to the two windows. Takes about 35 s.
source "$(dirname "$0")/screenshot-common.sh"
live=${1:-docs/screenshot-trend.png}
stored=${2:-}
mkdir -p "$(dirname "$live")"
steps="trigger trendAct; wait 700"
steps+="; index limitsMode 2; type nominalEdit 12.06m; type percentEdit 0.1"  # nominal ± percent
steps+="; check temperatureBox 1; value temperatureSpin 25"                   # copper at 25 °C
# Start: connects, uploads the stored records, samples every 500 ms.
steps+="; click readbackBtn; wait 25000; shoot $live MainWindow trendWindow"
if [ -n "$stored" ]; then
  mkdir -p "$(dirname "$stored")"
  steps+="; index trendTabs 1; wait 1500; shoot $stored MainWindow trendWindow"
fi
take_pictures 2200x900 "$steps"
