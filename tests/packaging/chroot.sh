# Clean Debian systems for the tests that need one, made with debootstrap
# from the mirrors this machine uses. Sourced, not run; needs root.
#
#   chroot_create ROOT CODENAME LOG  a fresh, up-to-date minbase system of the
#                                    release in the empty folder ROOT
#   chroot_mirror CODENAME           the mirror it comes from
#   chroot_mount ROOT                /proc, /dev/pts and a /dev/shm of its own
#   chroot_bind DIR ROOT/PATH        DIR seen at PATH inside
#   chroot_release ROOT              ends what still runs inside ROOT and
#                                    unmounts what these functions mounted;
#                                    call it from the caller's EXIT trap
#
# debootstrap takes minutes, so its tree is kept as a tarball in
# $VISTREL_CHROOT_CACHE (default /var/cache/vistrel; empty: none) and
# unpacked instead while it is less than a week old; the system is brought up
# to date from the mirror either way. A machine that starts from nothing
# starts with debootstrap.

chroot_mounts=()

# The codename of this machine's own release.
chroot_own_codename() {
    (. /etc/os-release && echo "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}")
}

# chroot_sources CODENAME: the apt sources of a release on the mirrors of
# this machine's own, its updates and security suites included.
chroot_sources() {
    local own
    own=$(chroot_own_codename)
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Identifier: Packages' |
        awk -v own="$own" -v c="$1" '$1 == own || index($1, own "-") == 1 {
            print "deb " $2 " " c substr($1, length(own) + 1) " main" }' | sort -u
}

# chroot_mirror CODENAME: the mirror of the release's main suite.
chroot_mirror() {
    chroot_sources "$1" | awk -v c="$1" '$3 == c { print $2; exit }'
}

chroot_create() {
    local root=$1 codename=$2 log=$3
    local cache=${VISTREL_CHROOT_CACHE-/var/cache/vistrel}
    local tarball= mirror
    [[ -z $cache ]] || tarball=$cache/debootstrap-$codename-$(dpkg --print-architecture).tar
    if [[ -n $tarball && -f $tarball ]] && (($(date +%s) - $(stat -c %Y "$tarball") < 7 * 86400)); then
        tar -C "$root" -xf "$tarball"
    else
        mirror=$(chroot_mirror "$codename")
        [[ -n $mirror ]] || { echo "this machine reaches no Debian mirror" >"$log"; return 1; }
        debootstrap --variant=minbase "$codename" "$root" "$mirror" >"$log" 2>&1 || return 1
        if [[ -n $tarball ]]; then
            mkdir -p "$cache"
            tar -C "$root" -cf "$tarball.$$" . && mv "$tarball.$$" "$tarball"
        fi
    fi
    chroot_sources "$codename" >"$root/etc/apt/sources.list"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    DEBIAN_FRONTEND=noninteractive chroot "$root" sh -c 'apt-get update -qq && apt-get dist-upgrade -y -qq' \
        >>"$log" 2>&1
}

chroot_mount() {
    local root=$1
    mount -t proc proc "$root/proc"
    chroot_mounts+=("$root/proc")
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    chroot_mounts+=("$root/dev/pts")
    mount -t tmpfs tmpfs "$root/dev/shm"
    chroot_mounts+=("$root/dev/shm")
}

chroot_bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    chroot_mounts+=("$2")
}

chroot_release() {
    local root=$1 pid i
    [[ -n $root ]] || return 0
    root=$(realpath "$root")
    # What a test left running in it keeps its mounts busy.
    for pid in /proc/[0-9]*; do
        if [[ $(readlink "$pid/root" 2>/dev/null) == "$root" ]]; then
            kill -KILL "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    for ((i = ${#chroot_mounts[@]} - 1; i >= 0; i--)); do
        umount "${chroot_mounts[i]}" 2>/dev/null || umount -l "${chroot_mounts[i]}" || true
    done
    chroot_mounts=()
}
