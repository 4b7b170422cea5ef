{
  "TypeFile": "Archive",
  "Version": "1.00",
  "NumberTracks": "0",
  "NumberPoint": "0",
  "Tracks": [
    {
      "NameTracks": []
    },
    {
      "ColorTracks": []
    },
    {
      "Data": []
    },
    {
      "DataTime": []
    }
  ]
}
