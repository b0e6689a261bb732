# Sourced by the peer scripts: the environment of Debian's openfoam release.
#   openfoam_env NAME PROGRAM...   sets up the release's settings; without the
#                                  programs it says so (NAME: the script) and
#                                  exits 0
#   openfoam_tutorial PATH         the folder of the installed tutorial whose
#                                  path ends in PATH, or nothing

openfoam_env() {
  name=$1
  shift
  for rc in /usr/lib/openfoam/openfoam*/etc/bashrc /usr/share/openfoam/etc/bashrc /opt/openfoam*/etc/bashrc; do
    if [ -f "$rc" ]; then
      # the release's own settings; they reference unset variables
      set +u
      . "$rc" > /dev/null 2>&1 || true
      set -u
      # sourced by another shell than bash, the release's bashrc misplaces
      # the one setting the programs need: the folder holding etc/controlDict
      [ -f "${WM_PROJECT_DIR:-}/etc/controlDict" ] || {
        WM_PROJECT_DIR=$(dirname "$(dirname "$rc")"); export WM_PROJECT_DIR; }
      break
    fi
  done
  for program in "$@"; do
    if ! command -v "$program" > /dev/null 2>&1; then
      echo "$name: openfoam is not installed (apt-get install openfoam openfoam-examples); skipped"
      exit 0
    fi
  done
}

openfoam_tutorial() {
  for root in "${FOAM_TUTORIALS:-}" /usr/share/openfoam /usr/share/doc/openfoam-examples /usr/lib/openfoam; do
    [ -n "$root" ] && [ -d "$root" ] || continue
    found=$(find "$root" -type d -path "*$1" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
  done
}
