#!/usr/bin/perl
# Gives every entry of the zip files named the owner root (uid and gid 0), in its local and its
# central header. CPack's zip records the uid and gid of whoever built it (the Info-ZIP Unix
# field 0x7875), so the same files zipped by two users would differ in those bytes alone; the
# zip of a build by root is left as it is. Only the owner's bytes change: the field keeps its
# length, and a zip's checksums cover the entries' data, not their headers.
#   perl zip_owner_root.pl ZIP...
use strict;
use warnings;

# Zeroes the owner in the extra fields at OFFSET, LENGTH bytes; returns how many fields it found.
sub owner_to_root {
  my ($zip, $data, $offset, $length) = @_;
  my ($at, $end, $found) = ($offset, $offset + $length, 0);
  while ($at + 4 <= $end) {
    my ($id, $size) = unpack('v v', substr($$data, $at, 4));
    die "$zip: an extra field runs past its header\n" if $at + 4 + $size > $end;
    if ($id == 0x7875) {
      # version 1, then the uid's length and the uid, then the gid's length and the gid.
      my $field = $at + 4;
      my ($version, $uid_size) = unpack('C C', substr($$data, $field, 2));
      die "$zip: an owner field of version $version\n" if $version != 1;
      my $gid_size = unpack('C', substr($$data, $field + 2 + $uid_size, 1));
      die "$zip: an owner field of the wrong size\n" if 3 + $uid_size + $gid_size != $size;
      substr($$data, $field + 2, $uid_size) = "\0" x $uid_size;
      substr($$data, $field + 3 + $uid_size, $gid_size) = "\0" x $gid_size;
      $found++;
    }
    $at += 4 + $size;
  }
  return $found;
}

for my $zip (@ARGV) {
  open(my $file, '+<:raw', $zip) or die "$zip: $!\n";
  my $data = do { local $/; <$file> };
  # The end of the central directory: the last record that begins "PK\5\6", 22 bytes and a
  # comment.
  my $end = rindex($data, "PK\x05\x06");
  die "$zip: no end of a central directory\n" if $end < 0 || $end + 22 > length $data;
  my ($entries, $directory) = unpack('v x4 V', substr($data, $end + 10, 10));
  my $at = $directory;
  my $fields = 0;
  for (1 .. $entries) {
    die "$zip: a central header is missing\n" if substr($data, $at, 4) ne "PK\x01\x02";
    my ($name, $extra, $comment) = unpack('v v v', substr($data, $at + 28, 6));
    my $local = unpack('V', substr($data, $at + 42, 4));
    $fields += owner_to_root($zip, \$data, $at + 46 + $name, $extra);
    die "$zip: a local header is missing\n" if substr($data, $local, 4) ne "PK\x03\x04";
    my ($local_name, $local_extra) = unpack('v v', substr($data, $local + 26, 4));
    $fields += owner_to_root($zip, \$data, $local + 30 + $local_name, $local_extra);
    $at += 46 + $name + $extra + $comment;
  }
  seek($file, 0, 0) or die "$zip: $!\n";
  print $file $data or die "$zip: $!\n";
  close($file) or die "$zip: $!\n";
  print "$zip: $entries entries, owner root in $fields headers\n";
}
