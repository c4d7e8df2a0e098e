#!/usr/bin/env bash
# Builds everything, installs the plug-ins for the current user and starts the stand-alone program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

artefacts=build/Ombrava_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.clap"
rm -rf "$HOME/.vst3/OMBRAVA.vst3"
cp -r "$artefacts/VST3/OMBRAVA.vst3" "$HOME/.vst3/"
cp build/formats/clap/OMBRAVA.clap "$HOME/.clap/"
echo "Installed $HOME/.vst3/OMBRAVA.vst3 and $HOME/.clap/OMBRAVA.clap"

exec "$artefacts/Standalone/OMBRAVA"
