#!/usr/bin/env bash
# For publishers of updates: makes the signing key pair, signs list.xml, and prints the size and
# SHA-256 attributes of the files a list names. Needs only the openssl command.
#
#   scripts/update-publisher.sh keygen DIR        DIR/update_key.pem (private, keep it safe) and
#                                                 DIR/update_key.pub (the public key users put in
#                                                 Gleanwright.ini [update] public_key, or beside it)
#   scripts/update-publisher.sh sign KEY.pem LIST writes LIST.sig, the detached signature gwrs fetches
#   scripts/update-publisher.sh hash FILE...      one line per file: size="..." sha256="..."
set -euo pipefail

usage() {
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 1
}

# The raw 32-byte public key in Base64: the last 32 bytes of its DER form.
public_key() {
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0
}

case "${1:-}" in
  keygen)
    [ $# -eq 2 ] || usage
    dir=$2
    mkdir -p "$dir"
    [ ! -e "$dir/update_key.pem" ] || { echo "$dir/update_key.pem exists; not replaced" >&2; exit 1; }
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$dir/update_key.pem")
    public_key "$dir/update_key.pem" > "$dir/update_key.pub"
    echo >> "$dir/update_key.pub"
    echo "public_key=$(cat "$dir/update_key.pub")"
    ;;
  sign)
    [ $# -eq 3 ] || usage
    openssl pkeyutl -sign -rawin -inkey "$2" -in "$3" | base64 -w0 > "$3.sig"
    echo >> "$3.sig"
    echo "wrote $3.sig"
    ;;
  hash)
    [ $# -ge 2 ] || usage
    shift
    for file in "$@"; do
      size=$(stat -c %s "$file")
      sha=$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)
      echo "$file: size=\"$size\" sha256=\"$sha\""
    done
    ;;
  *)
    usage
    ;;
esac
