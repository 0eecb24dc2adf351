#!/usr/bin/env bash
# Fresh-machine main job: installs what is missing and builds the product.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release
