#!/usr/bin/env bash
# .ci/in_radice.sh ROOT UID COMMAND...: runs COMMAND, as user UID, in ROOT
# (a system made by mmdebstrap) as a clean builder does: a mount and PID
# namespace of its own, ROOT its root by pivot_root (in a plain chroot the
# kernel refuses a user namespace, which the tests ask for as a user),
# /proc of its own, the machine's /dev for the pseudo-terminals, an empty
# /tmp, and an environment holding only HOME, PATH, LANG and TERM. Run as
# root; every mount ends with the namespace.
set -euo pipefail
radice=$(realpath "$1")
utente=$2
shift 2
exec unshare --mount --pid --fork --kill-child bash -euo pipefail -c '
    radice=$1 utente=$2
    shift 2
    mount --make-rprivate /
    mount --bind "$radice" "$radice"
    mount -t proc proc "$radice/proc"
    mount --rbind /dev "$radice/dev"
    mount -t tmpfs tmpfs "$radice/tmp"
    mkdir -p "$radice/.radice_vecchia"
    cd "$radice"
    pivot_root . .radice_vecchia
    # A root without util-linux'"'"'s mount takes the machine'"'"'s umount.
    if command -v umount >/dev/null; then umount -l /.radice_vecchia; else /.radice_vecchia/usr/bin/umount -l /.radice_vecchia; fi
    cd /
    exec setpriv --reuid="$utente" --regid="$utente" --clear-groups \
        env -i HOME=/costruzione PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm "$@"
' in_radice "$radice" "$utente" "$@"
