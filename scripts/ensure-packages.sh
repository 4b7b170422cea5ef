# Sourced by run.sh and test.sh: installs the Debian packages Kelvo needs
# when any is missing (apt-get update only then).
KELVO_PACKAGES=(qt6-base-dev qt6-serialport-dev libgl-dev cmake ninja-build g++ xvfb xauth
                fonts-dejavu-core qt6-translations-l10n python3-pymodbus python3-serial-asyncio python3-serial libmodbus-dev socat mbpoll
                help2man)

ensure_packages() {
  local missing=()
  local p
  for p in "${KELVO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "These packages are missing and I am not root: ${missing[*]}" >&2
      return 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
