"""Certificates for the tests of https:// servers, made at run time with the openssl command
line tool, so that no key is ever checked in.

make(folder) writes into `folder` (which must exist) and returns a Certificates of the
paths it wrote:
- ca.pem: a test certificate authority that no system trusts;
- cadir/: a folder holding ca.pem under its subject hash, as SSL_CERT_DIR wants it;
- valid, expired, otherhost, selfsigned: a (certificate, key) pair of PEM files each, for a
  server on 127.0.0.1:
  - valid: issued by the test authority for 127.0.0.1 and localhost, good from a day ago to
    thirty days from now;
  - expired: the same names, but it ran out a year ago;
  - otherhost: good, but for other.example only;
  - selfsigned: for 127.0.0.1 and localhost, signed by its own key: no authority vouches
    for it.
A failing openssl call raises RuntimeError with what it printed.

Run as a program ("python3 testcerts.py FOLDER"), it makes them there and prints nothing;
the C++ tests use it that way.
"""

import datetime
import os
import subprocess
import sys

OPENSSL = "openssl"
LOOPBACK_NAMES = "IP:127.0.0.1,DNS:localhost"
SERVERS = ("valid", "expired", "otherhost", "selfsigned")

# One configuration for every openssl call, so that nothing comes from the system's own:
# the request's names for "req", the extensions of the authority and of the self-signed
# certificate, and a throw-away authority's bookkeeping for "openssl ca", which alone of the
# tool's commands sets a certificate's start and end dates freely (an expired certificate
# needs both in the past). Issued certificates get their extensions from -extfile; nothing
# is copied from the request.
CONFIG = """\
[req]
distinguished_name = names
prompt = no

[names]
CN = keyword-client test

[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[selfsigned]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = {loopback}

[ca]
default_ca = test_ca

[test_ca]
dir = {folder}
database = $dir/index.txt
serial = $dir/serial
new_certs_dir = $dir/issued
certificate = $dir/ca.pem
private_key = $dir/ca.key
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none

[any_name]
commonName = supplied
"""


class Certificates:
    def __init__(self, folder):
        self.folder = folder
        self.ca = os.path.join(folder, "ca.pem")
        self.ca_dir = os.path.join(folder, "cadir")

    def pair(self, name):
        """The (certificate, key) paths of one of SERVERS."""
        return (os.path.join(self.folder, name + ".pem"), os.path.join(self.folder, name + ".key"))

    @property
    def valid(self):
        return self.pair("valid")

    @property
    def expired(self):
        return self.pair("expired")

    @property
    def otherhost(self):
        return self.pair("otherhost")

    @property
    def selfsigned(self):
        return self.pair("selfsigned")


def _run(*arguments):
    done = subprocess.run([OPENSSL, *arguments], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise RuntimeError(f"openssl {arguments[0]} failed: "
                           f"{done.stdout.decode(errors='replace').strip()}")


def _write(path, text):
    with open(path, "w", encoding="ascii") as file:
        file.write(text)


def _new_key(path):
    # P-256 keys: made in a moment, and every TLS stack at hand takes them.
    _run("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path)


def _date(moment):
    return moment.strftime("%Y%m%d%H%M%SZ")


def _issue(certs, config, name, subject_names, start, end):
    certificate, key = certs.pair(name)
    _new_key(key)
    request = os.path.join(certs.folder, name + ".csr")
    _run("req", "-new", "-config", config, "-key", key, "-subj", f"/CN={name}", "-out", request)
    extensions = os.path.join(certs.folder, name + ".ext")
    _write(extensions, "basicConstraints = critical, CA:FALSE\n"
                       "keyUsage = critical, digitalSignature\n"
                       "extendedKeyUsage = serverAuth\n"
                       f"subjectAltName = {subject_names}\n")
    _run("ca", "-batch", "-notext", "-config", config,
         "-in", request, "-out", certificate, "-extfile", extensions,
         "-startdate", _date(start), "-enddate", _date(end))


def make(folder):
    certs = Certificates(folder)
    config = os.path.join(folder, "openssl.cnf")
    _write(config, CONFIG.format(folder=folder, loopback=LOOPBACK_NAMES))
    _write(os.path.join(folder, "index.txt"), "")
    _write(os.path.join(folder, "serial"), "1000\n")
    os.makedirs(os.path.join(folder, "issued"))
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    day = datetime.timedelta(days=1)

    ca_key = os.path.join(folder, "ca.key")
    _new_key(ca_key)
    _run("req", "-x509", "-new", "-config", config, "-extensions", "authority", "-key", ca_key,
         "-subj", "/CN=keyword-client test authority", "-days", "30", "-out", certs.ca)

    _issue(certs, config, "valid", LOOPBACK_NAMES, now - day, now + 30 * day)
    _issue(certs, config, "expired", LOOPBACK_NAMES, now - 400 * day, now - 365 * day)
    _issue(certs, config, "otherhost", "DNS:other.example", now - day, now + 30 * day)

    certificate, key = certs.selfsigned
    _new_key(key)
    _run("req", "-x509", "-new", "-config", config, "-extensions", "selfsigned", "-key", key,
         "-subj", "/CN=selfsigned", "-days", "30", "-out", certificate)

    os.makedirs(certs.ca_dir)
    with open(certs.ca, "rb") as source, open(os.path.join(certs.ca_dir, "ca.pem"), "wb") as copy:
        copy.write(source.read())
    _run("rehash", certs.ca_dir)
    return certs


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: testcerts.py FOLDER (an existing folder)")
    try:
        make(os.path.abspath(sys.argv[1]))
    except (RuntimeError, OSError) as error:
        sys.exit(f"testcerts.py: {error}")
