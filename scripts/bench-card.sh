#!/usr/bin/env bash
# Benchmark of the card events against a private pcscd with the virtual
# reader and card: CSCAdm::transmit next to a raw SCardTransmit, and the
# host's card-arrival notification next to a raw SCardGetStatusChange
# waiter; medians and ratios from one run.
#   scripts/bench-card.sh [TRANSMIT_ROUNDS [INSERTIONS]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KIT_BENCH_BUILD:-build/native}
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" --target bench_card_events >/dev/null
exec "$build/bin/bench_card_events" "$@"
