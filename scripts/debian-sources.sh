# A private apt configuration with deb-src entries made from the machine's own Debian entries, so
# that `apt-get source` works without touching the machine's lists and no script names a mirror.
# Sourced by the scripts that build dependencies from Debian's source packages:
#   debian_sources DIR     writes DIR/sources, fills DIR/lists and sets apt_options to use them
debian_sources() {
  local apt_dir=$1
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial"
  python3 - "$apt_dir/sources" <<'PYTHON'
import glob, re, sys
stanzas, lines = [], []
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for stanza in open(path).read().split('\n\n'):
        # The main archive only: its security updates' sources are not always reachable.
        if (re.search(r'^Types:.*\bdeb\b', stanza, re.M)
                and re.search(r'^URIs:.*/debian/?$', stanza, re.M)):
            stanzas.append(re.sub(r'^Types:.*$', 'Types: deb-src', stanza.strip(), flags=re.M))
for path in ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
    try:
        text = open(path).read()
    except FileNotFoundError:
        continue
    for line in text.splitlines():
        fields = line.split()
        if fields[:1] == ['deb'] and re.search(r'/debian/?$', fields[1] if fields[1][0] != '[' else fields[2]):
            lines.append('deb-src' + line.strip()[3:])
if not stanzas and not lines:
    sys.exit("no Debian archive found in the machine's apt sources")
open(sys.argv[1] + '/debian.sources', 'w').write('\n\n'.join(stanzas) + '\n')
open(sys.argv[1] + '/debian.list', 'w').write('\n'.join(lines) + '\n')
PYTHON
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq >&2
}

# Prints "package=version " for each source package named, failing on one the archive lacks.
debian_source_versions() {
  local package version versions=""
  for package in "$@"; do
    version=$(apt-cache "${apt_options[@]}" showsrc "$package" | awk '/^Version:/ {print $2; exit}')
    [ -n "$version" ] || { echo "no source package $package in the archive" >&2; return 1; }
    versions+="$package=$version "
  done
  echo "$versions"
}

# Unpacks each source package named into the current folder.
debian_source_fetch() {
  local package
  for package in "$@"; do
    apt-get "${apt_options[@]}" source -qq "$package" >/dev/null 2>&1 ||
      apt-get "${apt_options[@]}" source "$package" >&2
  done
}
