# shellcheck shell=bash
# The check of a script's arguments, sourced by the scripts in scripts/ and bench/:
#   check_args USAGE MAX "$@"   -h or --help prints "usage: USAGE" and ends the script with 0;
#                               another argument that begins with "-", or more than MAX
#                               arguments, print it as an error and end the script with 2
#   usage_error USAGE           prints it as an error and ends the script with 2 (for a value
#                               that the script itself finds wrong)
#   is_count VALUE              whether VALUE is a whole number above 0

usage_error() {
  echo "usage: $1" >&2
  exit 2
}

check_args() {
  local usage=$1 max=$2 arg
  shift 2
  for arg in "$@"; do
    case $arg in
      -h | --help)
        echo "usage: $usage"
        exit 0
        ;;
      -*) usage_error "$usage" ;;
    esac
  done
  [ $# -le "$max" ] || usage_error "$usage"
}

is_count() {
  [[ "$1" =~ ^[1-9][0-9]*$ ]]
}
